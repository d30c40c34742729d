#pragma once

#include <QWidget>

// The About box of the main window; the main window stays disabled until closed() arrives.
class frmAbout : public QWidget
{
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);

signals:
    void closed(); // however the box closes

protected:
    void closeEvent(QCloseEvent* event) override;
};
