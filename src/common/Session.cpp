/*
 * Keeps an account form's unsaved draft across a sign-out. signOut seals the draft with the vault
 * key, and the next signIn by the same id opens it back into memory. A draft travels as a
 * QDataStream of its owner, mode, edit target and typed and saved values. The serialized bytes, an
 * unreadable draft and a dropped draft are all wiped.
 */
#include "common/Session.h"

#include "common/Message.h"
#include "store/ProtectedRecords.h"

#include <QDataStream>
#include <QIODevice>
#include <QSettings>

namespace {

QByteArray draftAssociatedData(const QString& owner)
{
    // Given to both sealing and opening, so the two must name the same owner.
    return QByteArrayLiteral("account draft") + '\0' + owner.toUtf8();
}

void writeValues(QDataStream& out, const AccountFormValues& v)
{
    out << v.category << v.name << v.number << v.userId << v.password << v.effective << v.expiry
        << v.lastUpdated << v.url << v.notes;
}

// Same field order as writeValues; changing one without the other misreads every later field.
void readValues(QDataStream& in, AccountFormValues& v)
{
    in >> v.category >> v.name >> v.number >> v.userId >> v.password >> v.effective >> v.expiry
        >> v.lastUpdated >> v.url >> v.notes;
}

QByteArray draftBytes(const AccountDraft& draft)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << draft.owner << draft.adding << draft.editCategory << draft.editAccount;
    writeValues(out, draft.typed);
    writeValues(out, draft.saved);
    return bytes;
}

std::optional<AccountDraft> draftFrom(const QByteArray& bytes)
{
    QDataStream in(bytes);
    AccountDraft draft;
    in >> draft.owner >> draft.adding >> draft.editCategory >> draft.editAccount;
    readValues(in, draft.typed);
    readValues(in, draft.saved);
    // A short or damaged stream sets the status; the partly read texts are wiped and no draft
    // comes back.
    if (in.status() != QDataStream::Ok) {
        draft.wipe();
        return std::nullopt;
    }
    return draft;
}

} // namespace

Session::Session(QString dataDirectory)
    : m_store(std::move(dataDirectory))
{ }

Session::~Session()
{
    dropAccountDraft();
}

void Session::signIn(const QString& id, const QString& password, std::shared_ptr<OpenVault> vault)
{
    // A sealed draft is opened only for this same id and only with a vault key; any other sealed
    // draft is discarded below.
    const bool sealedForThisUser = !m_sealedDraft.isEmpty() && m_sealedDraftOwner == id && vault;
    if (sealedForThisUser) {
        QByteArray bytes;
        if (OpenBytes(vault->key, m_sealedDraft, draftAssociatedData(id), &bytes))
            m_accountDraft = draftFrom(bytes);
        WipeBytes(bytes);
    }
    m_sealedDraft.clear();
    m_sealedDraftOwner.clear();
    // With a protected vault only the key is kept; the typed password is kept only for a standard
    // vault.
    SignedInUser = {id, vault ? QString() : password};
    m_store.setVault(std::move(vault));
}

void Session::signOut()
{
    // Without a vault or without a draft nothing is sealed; an unprotected user's draft stays in
    // memory as it is.
    if (const OpenVault* vault = m_store.vault(); vault && m_accountDraft) {
        QByteArray bytes = draftBytes(*m_accountDraft);
        m_sealedDraft = SealBytes(vault->key, bytes, draftAssociatedData(m_accountDraft->owner));
        m_sealedDraftOwner = m_accountDraft->owner;
        WipeBytes(bytes);
        m_accountDraft->wipe();
        m_accountDraft.reset();
    }
    m_store.setVault(nullptr);
    SignedInUser = {};
}

void Session::setVault(std::shared_ptr<OpenVault> vault, const QString& password)
{
    SignedInUser.password = vault ? QString() : password;
    m_store.setVault(std::move(vault));
}

void Session::keepAccountDraft(AccountDraft draft)
{
    dropAccountDraft();
    m_accountDraft = std::move(draft);
}

std::optional<AccountDraft> Session::takeAccountDraft()
{
    std::optional<AccountDraft> draft = std::move(m_accountDraft);
    // Moving from an optional leaves it engaged; reset makes accountDraft() report none.
    m_accountDraft.reset();
    return draft;
}

void Session::dropAccountDraft()
{
    m_sealedDraft.clear();
    m_sealedDraftOwner.clear();
    if (m_accountDraft)
        m_accountDraft->wipe();
    m_accountDraft.reset();
}

QStringList Session::helpFolders() const
{
    QStringList folders = QStringList {dataDirectory()} + m_helpFolders;
    // removeDuplicates keeps the first occurrence, so the data directory stays first even when
    // main() lists it again.
    folders.removeDuplicates();
    return folders;
}

std::unique_ptr<QSettings> Session::settings() const
{
    if (!m_settingsFile.isEmpty())
        return std::make_unique<QSettings>(m_settingsFile, QSettings::IniFormat);
    // The native store, named by the application title as both organization and application.
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
        QString::fromLatin1(kApplicationTitle), QString::fromLatin1(kApplicationTitle));
}
