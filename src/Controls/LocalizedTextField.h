// A text label whose text is looked up by key when its layout has loaded; layouts promote a QLabel to it
// and set "table" and "key".
#pragma once

#include <QLabel>

#include <optional>

class LocalizedTextField : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString table READ tableText WRITE setTableText)
    Q_PROPERTY(QString key READ keyText WRITE setKeyText)

public:
    explicit LocalizedTextField(QWidget* parent = nullptr);

    std::optional<QString> table() const { return m_table; }
    std::optional<QString> key() const { return m_key; }
    // Setting a table looks the key (or the current text) up in it; setting none changes nothing.
    void setTable(const std::optional<QString>& table);
    // The text becomes the key's text, or the current text's when the key is now nothing.
    void setKey(const std::optional<QString>& key);

    void awakeFromNib();

private:
    // The layout's names for the fields; an empty text is nothing.
    QString tableText() const { return m_table.value_or(QString()); }
    QString keyText() const { return m_key.value_or(QString()); }
    void setTableText(const QString& table);
    void setKeyText(const QString& key);
    void translate();

    std::optional<QString> m_table;
    std::optional<QString> m_key;
};
