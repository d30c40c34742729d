// Any text taken as a protected record or a protected user line (of either form) is refused or read
// without a crash, and whatever reads back as a user line writes back as the same text. The same bytes,
// sealed as the plain text of a tvr2 record, open alike by both paths or by neither, and what opens seals
// back to what it was.
#include "cipher/Win1252.h"
#include "store/DataStore.h"
#include "store/ProtectedRecords.h"
#include "store/Records.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!CryptoReady())
        std::abort();
    static const SecretBytes key = [] {
        SecretBytes k(kVaultKeyBytes);
        for (std::size_t i = 0; i < k.size(); ++i)
            k.data()[i] = static_cast<unsigned char>(i);
        return k;
    }();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    for (const DataFile file : {DataFile::Categories, DataFile::Accounts}) {
        const std::optional<QString> opened = OpenRecord(key, file, text);
        // Only a sealed record opens, and it opens to its owner's record text.
        if (opened && !opened->startsWith(text.first(text.indexOf(u'~') + 1)))
            std::abort();
        // A reader that tells the owner's lines apart by their Windows-1252 bytes must agree with the
        // text: for the line's own owner, and for another.
        const qsizetype end = text.indexOf(u'~');
        bool encodable = true;
        for (const QChar c : text)
            encodable = encodable && Win1252::byteFor(c) >= 0;
        if (end < 0 || !encodable)
            continue;
        const QByteArray bytes = Win1252::encode(text);
        for (const QString& owner : {text.first(end), QStringLiteral("alice")}) {
            RecordOpener opener(key, file, owner);
            QString byBytes;
            const RecordOpener::Owned owned = opener.openBytes(bytes, &byBytes);
            const RecordOpener::Owned want = !IsOwnedBy(text, owner) ? RecordOpener::Owned::Other
                : !IsProtectedText(text)                             ? RecordOpener::Owned::Standard
                : opened                                             ? RecordOpener::Owned::Opened
                                                                     : RecordOpener::Owned::Unopened;
            if (owned != want || (owned == RecordOpener::Owned::Opened && byBytes != *opened))
                std::abort();
        }
    }
    // Random lines almost never pass the seal, so the fields inside one are reached through a seal of
    // the input itself.
    for (const DataFile file : {DataFile::Categories, DataFile::Accounts}) {
        const QString owner = QStringLiteral("alice");
        const QByteArray plain(reinterpret_cast<const char*>(data), qsizetype(size));
        const QString line = owner + u'~' + QLatin1String(kRecordTag)
            + QLatin1String(SealBytes(key, plain, RecordAssociatedData2(file, owner)).toBase64());
        const std::optional<QString> opened = OpenRecord(key, file, line);
        RecordOpener opener(key, file, owner);
        QString byBytes;
        const RecordOpener::Owned owned = opener.openBytes(line.toLatin1(), &byBytes);
        if ((owned == RecordOpener::Owned::Opened) != opened.has_value() || (opened && byBytes != *opened))
            std::abort();
        if (opened) {
            const QString again = SealRecord(key, file, *opened);
            if (!again.startsWith(QLatin1String("alice~tvr2:")) || again.size() != SealedLength(file, *opened)
                || OpenRecord(key, file, again) != opened)
                std::abort();
        }
    }
    if (const std::optional<ProtectedUserLine> line = ProtectedUserLine::parse(text)) {
        if (line->text() != text)
            std::abort();
        // The list digests come with a mark of the second form, and only with it.
        const bool withDigests = !line->digests.categories.isEmpty() || !line->digests.accounts.isEmpty();
        if (withDigests != (line->form == 2 && !line->mark.isEmpty()))
            std::abort();
        (void)line->markValid(key);
        if (const std::optional<ListDigests> begun = line->begun(key);
            begun && (begun->categories.size() != 32 || begun->accounts.size() != 32))
            std::abort();
        // No derivation for a cost out of bounds; within them, the cheapest only, to keep runs quick.
        if (!KdfParamsAllowed(line->params) || line->params == MinimumKdfParams())
            (void)line->unwrap(QStringLiteral("password"));
    }
    (void)IsProtectedText(text);
    return 0;
}
