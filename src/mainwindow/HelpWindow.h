#pragma once

#include <QTextBrowser>
#include <QWidget>

#include <memory>

class ChmArchive;
class MessageService;
class QPushButton;

// The help file, looked for in the data directory.
inline constexpr char kHelpFileName[] = "Torvanel_Help.chm";

// Opens the help file from the first of folders that holds it; when none does, or it cannot be read,
// says so through messages and returns nothing.
std::unique_ptr<ChmArchive> OpenHelpFile(const QStringList& folders, MessageService& messages);

// Shows the pages of a compiled help file; links, pictures and style sheets come from the archive.
class HelpBrowser : public QTextBrowser
{
    Q_OBJECT
public:
    explicit HelpBrowser(const ChmArchive& archive, QWidget* parent = nullptr);

    // Where a path inside the archive ("/index.html") is shown from.
    static QUrl pageUrl(const QString& path);

    QVariant loadResource(int type, const QUrl& name) override;

private:
    void follow(const QUrl& link);
    const ChmArchive& m_archive;
};

// The help window of the main window: the help file's default topic, with back, forward and contents.
class HelpWindow : public QWidget
{
    Q_OBJECT
public:
    // Takes the opened archive; the window shows its default topic.
    explicit HelpWindow(std::unique_ptr<ChmArchive> archive, QWidget* parent = nullptr);
    ~HelpWindow() override;

    void showContents();

private:
    std::unique_ptr<ChmArchive> m_archive;
    HelpBrowser* m_browser = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_forward = nullptr;
};
