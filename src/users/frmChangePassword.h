#pragma once

#include <QWidget>

#include <memory>

class MessageService;
class Session;

// Replaces the signed-in user's master password. Opened by the main window, which disables itself
// until closed() arrives.
class frmChangePassword : public QWidget
{
    Q_OBJECT
public:
    frmChangePassword(Session& session, MessageService& messages, QWidget* parent = nullptr);
    ~frmChangePassword() override;

signals:
    void closed(); // however the form closes

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void cmdOk_Click();

    struct Ui;
    std::unique_ptr<Ui> ui;
    Session& m_session;
    MessageService& m_messages;
};
