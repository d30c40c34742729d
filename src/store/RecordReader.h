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

    // Whether, while the vault's change of form is unfinished, its owner's standard lines are theirs.
    void setTakesStandard(bool takes) { m_takesStandard = takes; }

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
    template<typename ChunkFn, typename RecordFn>
    bool read(QString* error, VaultView& vault, ChunkFn&& onChunk, RecordFn&& onRecord)
    {
        if (!m_file.isOpen())
            return true;
        constexpr qsizetype kChunk = 1 << 19;
        QByteArray buffer(kChunk, Qt::Uninitialized);
        qsizetype filled = 0;
        qint64 bufferStart = 0; // the file offset of the buffer's first byte
        const auto placed = [&](Record record) {
            record.offset = bufferStart + (record.line.data() - buffer.constData());
            return record;
        };
        LineBatchDecipher batch;
        std::vector<QByteArrayView> lines;
        QString text;
        for (;;) {
            if (buffer.size() - filled < kChunk / 2)
                buffer.resize(filled + kChunk); // a line longer than a chunk
            const qint64 got = m_file.read(buffer.data() + filled, buffer.size() - filled);
            if (got < 0) {
                *error = ReadErrorText(m_file.fileName(), m_file.errorString());
                return false;
            }
            filled += got;
            const bool end = got == 0;
            qsizetype usable = filled;
            if (!end) {
                const size_t lastEnd = std::string_view(buffer.constData(), filled).rfind('\n');
                if (lastEnd == std::string_view::npos)
                    continue; // the line goes on past this read
                usable = qsizetype(lastEnd) + 1;
            }
            const QByteArrayView chunk(buffer.constData(), usable);
            onChunk(chunk);
            lines.clear();
            if (vault.opens()) {
                forEachLine(chunk, [&](QByteArrayView line) { lines.push_back(line); });
                vault.openRun(lines);
                for (size_t i = 0; i < lines.size(); ++i)
                    onRecord(placed(vault.viewAt(qsizetype(i), lines[i])));
            } else {
                batch.clear(usable);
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
            if (end)
                return true;
            std::memmove(buffer.data(), buffer.constData() + usable, filled - usable);
            filled -= usable;
            bufferStart += usable;
        }
    }

private:
    QFile m_file;
};
