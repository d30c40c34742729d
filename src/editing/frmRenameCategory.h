#pragma once

#include <QWidget>

#include <memory>

class MessageService;
class Session;

// Gives one category of the signed-in user a new name; closes once it is renamed or on Cancel.
class frmRenameCategory : public QWidget
{
    Q_OBJECT
public:
    frmRenameCategory(
        Session& session, MessageService& messages, const QString& oldName, QWidget* parent = nullptr);
    ~frmRenameCategory() override;

    const QString& oldName() const { return m_oldName; }

signals:
    void categoryRenamed(const QString& oldName, const QString& newName); // the files hold the new name
    void closed(); // however the form closes

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void renameCategory();

    struct Ui;
    std::unique_ptr<Ui> ui;
    Session& m_session;
    MessageService& m_messages;
    QString m_oldName;
};
