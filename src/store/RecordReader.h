#pragma once

// The store's reading of its files, shared by its reads and rewrites; nothing outside the store uses it.

#include "cipher/RecordCipher.h"
#include "store/DataStore.h"
#include "store/ProtectedRecords.h"

#include <QFile>

#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

// "The file ... could not be read (reason)."
QString ReadErrorText(const QString& path, const QString& reason);

// Calls fn for each line without its line end; accepts CR LF and a bare LF.
template<typename Fn>
void forEachLine(QByteArrayView bytes, Fn&& fn)
{
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        if (end < 0)
            end = bytes.size();
        qsizetype stop = end;
        if (stop > start && bytes[stop - 1] == '\r')
            --stop;
        fn(bytes.sliced(start, stop - start));
        start = next;
    }
}

// What readers see of the lines of the open vault's owner: the standard text of a protected line that
// opens. A line of theirs that does not open is counted and left as it is: a protected one shows its
// one field, a standard one (once protection is finished) only its owner, so that no reader takes it
// as a record and every rewrite keeps it.
//
// Opening is most of a protected read's work, so a run of lines is deciphered and opened at once,
// split over the machine's cores, and then visited in file order.
class VaultView
{
public:
    VaultView(const OpenVault* vault, DataFile file)
        : m_vault(file == DataFile::Users ? nullptr : vault)
        , m_file(file)
    { }

    // Without a vault every line is seen as it is.
    bool opens() const { return m_vault != nullptr; }

    // Decides, for the file at path, whether the owner's standard lines are theirs while the vault's
    // change of form is unfinished: only while they are exactly those the change began with. False
    // (with *error set) when the file cannot be read for it.
    bool checkStandardLines(const QString& path, QString* error);

    Record view(QByteArrayView line, const QString& text) { return {line, text}; }

    // Deciphers every line of the run to its text and opens the owner's protected lines. The threads
    // take the lines a block at a time, so that a thread the system starts late holds nobody up.
    void openRun(const std::vector<QByteArrayView>& lines);

    // The record of line index of the run openRun deciphered.
    Record viewAt(qsizetype index, QByteArrayView line);

    int unopened() const { return m_unopened; }

private:
    enum class Seen : unsigned char { Other, Opened, Unopened, Standard };
    // Lines a thread takes at a time: enough to be worth one cipher call, few enough to share out well.
    static constexpr qsizetype kBlockLines = 64;

    static unsigned cores();

    const OpenVault* m_vault;
    DataFile m_file;
    std::vector<QString> m_texts;
    std::vector<QString> m_openedTexts;
    std::vector<Seen> m_seen;
    std::vector<std::unique_ptr<RecordOpener>> m_openers; // one per thread
    std::vector<std::unique_ptr<LineBatchDecipher>> m_batches; // one per thread
    QString m_opened;
    int m_unopened = 0;
    bool m_takesStandard = true;
};

// Reads a data file a run of whole lines at a time and deciphers each run's lines with one
// cipher call, so that the file is never held whole in memory and the cipher runs at full speed.
class RecordReader
{
public:
    // False (with *error set) when the file exists but cannot be opened; a missing file holds no lines.
    bool open(const QString& path, QString* error)
    {
        m_file.setFileName(path);
        if (!m_file.exists())
            return true;
        if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            *error = ReadErrorText(path, m_file.errorString());
            return false;
        }
        return true;
    }

    // Calls onChunk(bytes) with the file's bytes, a run of whole lines at a time, then
    // onRecord(record) for each line of that run, without its line end, as the vault view sees it.
    // A line longer than any record is passed over a read at a time, its bytes going to onChunk as they
    // come, and is seen at its end by its start alone (Record::length then gives its length), so that
    // the buffer never grows and no byte is looked at twice.
    template<typename ChunkFn, typename RecordFn>
    bool read(QString* error, VaultView& vault, ChunkFn&& onChunk, RecordFn&& onRecord)
    {
        if (!m_file.isOpen())
            return true;
        constexpr qsizetype kChunk = 1 << 19;
        // A line start without a line end that reaches this length is longer than any record, even if
        // a CR LF follows.
        constexpr qsizetype kLongStart = kMaxLineChars + 2;
        QByteArray buffer(kChunk + kLongStart, Qt::Uninitialized);
        qsizetype filled = 0; // bytes held: the start of a line, then the bytes just read
        qint64 bufferStart = 0; // the file offset of the buffer's first byte
        const auto placed = [&](Record record) {
            record.offset = bufferStart + (record.line.data() - buffer.constData());
            return record;
        };
        LineBatchDecipher batch;
        std::vector<QByteArrayView> lines;
        QString text;
        const auto visitRun = [&](QByteArrayView chunk) {
            onChunk(chunk);
            lines.clear();
            if (vault.opens()) {
                forEachLine(chunk, [&](QByteArrayView line) { lines.push_back(line); });
                vault.openRun(lines);
                for (size_t i = 0; i < lines.size(); ++i)
                    onRecord(placed(vault.viewAt(qsizetype(i), lines[i])));
            } else {
                batch.clear(chunk.size());
                forEachLine(chunk, [&](QByteArrayView line) {
                    lines.push_back(line);
                    batch.add(line);
                });
                batch.run();
                for (size_t i = 0; i < lines.size(); ++i) {
                    batch.textOf(qsizetype(i), &text);
                    onRecord(placed(vault.view(lines[i], text)));
                }
            }
        };

        // The line being passed over: where it starts, its bytes so far, its start as readers see it,
        // and whether the bytes so far end in a CR (not part of the line when a LF follows).
        qint64 longOffset = -1;
        qint64 longLength = 0;
        QByteArray longHead;
        bool longCr = false;
        const auto visitLong = [&] {
            const QByteArrayView head(longHead);
            Record record = [&] {
                if (!vault.opens())
                    return vault.view(head, text);
                vault.openRun({head});
                return vault.viewAt(0, head);
            }();
            record.offset = longOffset;
            record.length = longLength - (longCr ? 1 : 0);
            longOffset = -1;
            onRecord(record);
        };

        for (;;) {
            const qint64 got = m_file.read(buffer.data() + filled, buffer.size() - filled);
            if (got < 0) {
                *error = ReadErrorText(m_file.fileName(), m_file.errorString());
                return false;
            }
            const bool end = got == 0;
            qsizetype fresh = filled; // where the bytes not yet looked at start
            filled += got;
            if (longOffset >= 0) {
                const char* lf = static_cast<const char*>(std::memchr(buffer.constData(), '\n', filled));
                const qsizetype taken = lf ? lf - buffer.constData() : filled;
                if (taken > 0) {
                    longCr = buffer[taken - 1] == '\r';
                    longLength += taken;
                }
                const qsizetype used = lf ? taken + 1 : taken;
                if (used > 0)
                    onChunk(QByteArrayView(buffer.constData(), used));
                if (lf || end) {
                    text.clear();
                    visitLong();
                }
                std::memmove(buffer.data(), buffer.constData() + used, filled - used);
                filled -= used;
                bufferStart += used;
                if (end)
                    return true;
                if (lf == nullptr)
                    continue;
                fresh = 0;
            }
            qsizetype usable = filled;
            if (!end) {
                // Only the bytes just read: those before them hold no line end.
                const size_t lastEnd
                    = std::string_view(buffer.constData() + fresh, filled - fresh).rfind('\n');
                usable = lastEnd == std::string_view::npos ? 0 : fresh + qsizetype(lastEnd) + 1;
            }
            if (usable > 0)
                visitRun(QByteArrayView(buffer.constData(), usable));
            if (end)
                return true;
            std::memmove(buffer.data(), buffer.constData() + usable, filled - usable);
            filled -= usable;
            bufferStart += usable;
            if (filled >= kLongStart) {
                // Longer than any record: its start is all a reader needs of it.
                longOffset = bufferStart;
                longHead = QByteArray(buffer.constData(), kMaxLineChars + 1);
                longLength = filled;
                longCr = buffer[filled - 1] == '\r';
                onChunk(QByteArrayView(buffer.constData(), filled));
                bufferStart += filled;
                filled = 0;
            }
        }
    }

private:
    QFile m_file;
};
