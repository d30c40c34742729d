/*
 * Shows a compiled help file in a window of its own. OpenHelpFile finds and opens the archive, and
 * HelpWindow takes ownership of it and builds the buttons around a HelpBrowser. The browser loads
 * every page, style sheet and picture from the archive under chm: URLs and follows links itself.
 * The window title and the Back and Forward buttons track the browser's source and history.
 */
#include "mainwindow/HelpWindow.h"

#include "common/FormSupport.h"
#include "common/Message.h"
#include "mainwindow/ChmArchive.h"
#include "mainwindow/ProgramIcons.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QStringDecoder>
#include <QVBoxLayout>

namespace {

const QString kScheme = QStringLiteral("chm");
const QString kHelpTitle = QStringLiteral("Torvanel Password Manager Help");

} // namespace

HelpBrowser::HelpBrowser(const ChmArchive& archive, QWidget* parent)
    : QTextBrowser(parent)
    , m_archive(archive)
{
    // Links are followed here so that no page of the help file is ever handed to another program.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &HelpBrowser::follow);
}

QUrl HelpBrowser::pageUrl(const QString& path)
{
    QUrl url;
    url.setScheme(kScheme);
    // For example, "index.html" and "/index.html" both become chm:/index.html.
    url.setPath(path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path);
    return url;
}

QVariant HelpBrowser::loadResource(int type, const QUrl& name)
{
    // Relative names, such as pictures in a page, are resolved against the page shown, so they
    // reach the archive in that page's folder.
    const QUrl url = name.isRelative() ? source().resolved(name) : name;
    // Any other scheme loads nothing.
    if (url.scheme() != kScheme)
        return {};
    const QByteArray data = m_archive.read(url.path());
    if (data.isNull())
        return {};
    // Pages and style sheets become text in the encoding the HTML declares, or UTF-8 when it
    // declares none; pictures stay raw bytes.
    if (type == QTextDocument::HtmlResource || type == QTextDocument::StyleSheetResource) {
        auto encoding = QStringConverter::encodingForHtml(data);
        QStringDecoder decode(encoding.value_or(QStringConverter::Utf8));
        return QString(decode(data));
    }
    return data;
}

void HelpBrowser::follow(const QUrl& link)
{
    const QUrl target = link.isRelative() ? source().resolved(link) : link;
    if (target.scheme() != kScheme)
        return; // the help pages link only to each other
    // A link within the page shown only scrolls, without loading the page again.
    if (target.path() == source().path() && target.hasFragment())
        scrollToAnchor(target.fragment());
    else
        setSource(target);
}

HelpWindow::HelpWindow(std::unique_ptr<ChmArchive> archive, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_archive(std::move(archive))
{
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(kHelpTitle);
    setWindowIcon(ProgramIcon());

    m_back = new QPushButton(tr("&Back"), this);
    m_back->setObjectName(QStringLiteral("cmdBack"));
    m_forward = new QPushButton(tr("&Forward"), this);
    m_forward->setObjectName(QStringLiteral("cmdForward"));
    auto* contents = new QPushButton(tr("&Contents"), this);
    contents->setObjectName(QStringLiteral("cmdContents"));
    m_browser = new HelpBrowser(*m_archive, this);
    m_browser->setObjectName(QStringLiteral("HelpBrowser"));
    m_browser->setAccessibleName(tr("Help topic"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(contents);
    buttons->addWidget(m_back);
    buttons->addWidget(m_forward);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_browser);

    // The buttons stay off until the browser reports history to go back or forward to.
    m_back->setEnabled(false);
    m_forward->setEnabled(false);
    connect(m_back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QPushButton::clicked, m_browser, &QTextBrowser::forward);
    connect(contents, &QPushButton::clicked, this, &HelpWindow::showContents);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QWidget::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QWidget::setEnabled);
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this] {
        const QString topic = m_browser->documentTitle();
        // An untitled page, or one titled like the window, leaves the plain title.
        setWindowTitle(
            topic.isEmpty() || topic == kHelpTitle ? kHelpTitle : kHelpTitle + QStringLiteral(" - ") + topic);
    });

    // The size is given in twips and converted for this widget's screen.
    resize(TwipsToPixels(9000, this), TwipsToPixels(8000, this));
    showContents();
}

// Members are destroyed before the QWidget base deletes its children, so without the explicit
// delete the archive would be gone while the browser still holds it.
HelpWindow::~HelpWindow()
{
    // The browser reads from the archive; let it go before the archive does.
    delete m_browser;
}

void HelpWindow::showContents()
{
    m_browser->setSource(HelpBrowser::pageUrl(m_archive->defaultTopic()));
}

std::unique_ptr<ChmArchive> OpenHelpFile(const QStringList& folders, MessageService& messages)
{
    const QString title = QStringLiteral("Help");
    QString path;
    for (const QString& folder : folders) {
        path = QDir(folder).filePath(QString::fromLatin1(kHelpFileName));
        if (QFileInfo(path).isFile())
            break;
        // The path is cleared on each miss, so it is empty after the loop when no folder holds the
        // file; the first folder that does hold it wins.
        path.clear();
    }
    if (path.isEmpty()) {
        QStringList shown;
        for (const QString& folder : folders)
            shown << QDir::toNativeSeparators(folder);
        // Every folder searched is named, joined by " or ".
        messages.show({title,
            HelpWindow::tr("The help file %1 was not found in %2.\nHelp cannot be shown.")
                .arg(QString::fromLatin1(kHelpFileName), shown.join(HelpWindow::tr(" or ")))});
        return nullptr;
    }
    auto archive = std::make_unique<ChmArchive>(path);
    // A file that exists but that chmlib cannot open gets its own message.
    if (!archive->isOpen()) {
        messages.show({title,
            HelpWindow::tr("The help file %1 could not be read.\nHelp cannot be shown.")
                .arg(QDir::toNativeSeparators(path))});
        return nullptr;
    }
    return archive;
}
