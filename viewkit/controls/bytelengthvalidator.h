#pragma once
// Keeps a line edit's text within a number of UTF-8 bytes (the form every
// text goes to the platform in): input that would pass the limit loses the
// characters just before the cursor, whole characters only.

#include <QValidator>

class ByteLengthValidator : public QValidator {
    Q_OBJECT

public:
    ByteLengthValidator(int maxBytes, QObject* parent);

    int maxBytes() const { return m_maxBytes; }
    State validate(QString& input, int& pos) const override;

private:
    int m_maxBytes;
};
