#pragma once

#include <QWidget>

#include <memory>

class MessageService;
class Session;

// Adds categories of the signed-in user, one name at a time, until closed.
class frmAddCategory : public QWidget
{
    Q_OBJECT
public:
    frmAddCategory(Session& session, MessageService& messages, QWidget* parent = nullptr);
    ~frmAddCategory() override;

signals:
    void categoryAdded(const QString& name); // add as the last child of the root node
    void closed(); // however the form closes

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void addCategory();

    struct Ui;
    std::unique_ptr<Ui> ui;
    Session& m_session;
    MessageService& m_messages;
};
