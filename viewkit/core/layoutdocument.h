#pragma once
// A layout file read whole into memory, attributes in document order.
// QXmlStreamReader keeps that order (Qt's DOM does not), which matters because
// installing a layout resets margins and spacing.

#include <QList>
#include <QPair>
#include <QString>

#include <vector>

struct LayoutElement {
    QString tag;
    QList<QPair<QString, QString>> attributes;
    std::vector<LayoutElement> children;
};

class LayoutDocument {
public:
    // Reads and parses the file; false, with a log line, when it cannot be
    // opened, is not well-formed or nests deeper than any real layout does.
    bool load(const QString& path);

    const LayoutElement& root() const { return m_root; }

private:
    LayoutElement m_root;
};
