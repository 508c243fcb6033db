/*
 * Turns a layout file into a tree of elements held by value, in one pass over the XML stream. A
 * start tag adds a child to the innermost open element and becomes the innermost itself; an end
 * tag closes it. A failure is logged, leaves an empty root and returns false, so no half-read tree
 * remains.
 */
#include "layoutdocument.h"

#include "viewkitlog.h"
#include "viewkittuning.h"

#include <QFile>
#include <QXmlStreamReader>

bool LayoutDocument::load(const QString& path)
{
    m_root = LayoutElement();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcViewkit, "layout file %s cannot be opened: %s", qUtf8Printable(path),
                  qUtf8Printable(file.errorString()));
        return false;
    }

    QXmlStreamReader reader(&file);
    // Like the DOM the files were written for: prefixes are plain name parts.
    reader.setNamespaceProcessing(false);
    // The path from the root to the innermost open element. The pointers stay valid although
    // children vectors grow: only the last element's vector is appended to, and none of that
    // element's children is open then.
    std::vector<LayoutElement*> open;
    bool sawRoot = false;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            LayoutElement* element = nullptr;
            if (open.empty()) {
                element = &m_root;
                sawRoot = true;
            } else {
                // Checked before the child is added: with a limit of 3, a fourth level is refused.
                if (int(open.size()) >= viewkit::tuning::maxLayoutElementDepth) {
                    qCWarning(lcViewkit, "layout file %s nests deeper than %d elements at line %lld",
                              qUtf8Printable(path), viewkit::tuning::maxLayoutElementDepth,
                              reader.lineNumber());
                    m_root = LayoutElement();
                    return false;
                }
                open.back()->children.emplace_back();
                element = &open.back()->children.back();
            }
            element->tag = reader.qualifiedName().toString();
            const QXmlStreamAttributes attributes = reader.attributes();
            element->attributes.reserve(attributes.size());
            for (const QXmlStreamAttribute& attribute : attributes)
                element->attributes.append({attribute.qualifiedName().toString(), attribute.value().toString()});
            open.push_back(element);
        } else if (token == QXmlStreamReader::EndElement) {
            open.pop_back();
        }
    }
    // A parse error also ends the loop, so it is told from a normal end here.
    if (reader.hasError() || !sawRoot) {
        qCWarning(lcViewkit, "layout file %s is not well-formed (line %lld): %s", qUtf8Printable(path),
                  reader.lineNumber(), qUtf8Printable(reader.hasError() ? reader.errorString()
                                                                          : QStringLiteral("no root element")));
        m_root = LayoutElement();
        return false;
    }
    return true;
}
