#pragma once
// A read-only line edit that shows a folder path cut in its middle where
// the field is too narrow, so that the path's end (the folder's own name)
// and its start stay in sight; the whole path is its tooltip. The path the
// field holds is always the whole one. GUI thread only.

#include <QObject>
#include <QPointer>
#include <QString>

class UILineEditControl;

class ElidedPathField : public QObject {
public:
    // Follows the edit's width from now on; a null edit holds the path only.
    explicit ElidedPathField(UILineEditControl* edit, QObject* parent = nullptr);

    QString path() const { return m_path; }
    void setPath(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show();

    QPointer<UILineEditControl> m_edit;
    QString m_path;
};
