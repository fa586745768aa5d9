// A label that always shows its accelerator letter underlined and never the
// "&", also when, like "&Ziel-Datei:", it has no control to focus.
#pragma once

#include <QLabel>
#include <QString>

class TAccelLabel : public QLabel {
    Q_OBJECT
public:
    TAccelLabel(const QString& Text, QWidget* Parent);

    // The text as shown: "&&" gives "&", a single "&" disappears.
    QString DisplayText() const;

protected:
    void paintEvent(QPaintEvent* Event) override;
};
