/*
 * Runs FTP transfers through one libcurl handle, made on first use and reused by later calls.
 * Connect, Size and Get go through Perform, which checks the input, sets the per-call options and
 * blocks inside curl. Meanwhile curl calls the two thunks, which store the data and can stop the
 * transfer by their return values; the flags they leave let Perform name the failure. The
 * destination, counters and flags describe a single transfer, so one client must not run two at
 * once.
 */
#include "UFtpClient.h"

#include "UTextCodec.h"
#include "UUpdateTools.h"

#include <QBuffer>
#include <QIODevice>

#include <curl/curl.h>

#include <chrono>
#include <mutex>

namespace {

qint64 NowMs()
{
    using namespace std::chrono;
    // The steady clock keeps a change of the system time from looking like a stall.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void GlobalInitOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Host names and IPv4 addresses only: nothing that could reshape the URL.
bool IsPlainHost(const QString& host)
{
    if (host.isEmpty())
        return false;
    for (QChar c : host)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('.') && c != QLatin1Char('-'))
            return false;
    return true;
}

} // namespace

TFtpClient::TFtpClient()
{
    GlobalInitOnce();
}

TFtpClient::~TFtpClient()
{
    Disconnect();
}

void TFtpClient::Disconnect()
{
    if (FCurl)
        curl_easy_cleanup(FCurl);
    // Clearing the pointer makes PrepareHandle build a new handle on the next call.
    FCurl = nullptr;
    FConnected = false;
}

QByteArray TFtpClient::EncodeRemotePath(const QString& remotePath)
{
    // Slashes are encoded too: "a/b.txt" becomes "a%2Fb.txt", and a leading slash survives as %2F,
    // so an absolute path stays absolute.
    return EncodeAnsi(remotePath).toPercentEncoding();
}

bool TFtpClient::PrepareHandle()
{
    // A kept handle skips the options below, so a new user, password or time-out takes effect only
    // after Disconnect.
    if (FCurl)
        return true;
    FCurl = curl_easy_init();
    if (!FCurl)
        return false;
    curl_easy_setopt(FCurl, CURLOPT_IPRESOLVE, long(CURL_IPRESOLVE_V4));
    curl_easy_setopt(FCurl, CURLOPT_PROXY, ""); // no proxy, whatever the environment says
    curl_easy_setopt(FCurl, CURLOPT_FTP_USE_EPSV, 0L);
    curl_easy_setopt(FCurl, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_NOCWD));
    curl_easy_setopt(FCurl, CURLOPT_NOSIGNAL, 1L);
    // The encoded bytes are temporaries; curl copies string options, so they need not outlive the
    // call.
    curl_easy_setopt(FCurl, CURLOPT_USERNAME, EncodeAnsi(UserName).constData());
    curl_easy_setopt(FCurl, CURLOPT_PASSWORD, EncodeAnsi(Password).constData());
    curl_easy_setopt(FCurl, CURLOPT_CONNECTTIMEOUT_MS, long(ConnectTimeoutMs));
    // Rounded up to whole seconds: 1500 ms gives 2, and 500 ms gives 1 instead of 0.
    curl_easy_setopt(FCurl, CURLOPT_SERVER_RESPONSE_TIMEOUT, long((ReadTimeoutMs + 999) / 1000));
    // Without this curl would not call ProgressThunk, which checks for aborts and stalls.
    curl_easy_setopt(FCurl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(FCurl, CURLOPT_XFERINFOFUNCTION, &TFtpClient::ProgressThunk);
    curl_easy_setopt(FCurl, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(FCurl, CURLOPT_WRITEFUNCTION, &TFtpClient::WriteThunk);
    curl_easy_setopt(FCurl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(FCurl, CURLOPT_ERRORBUFFER, FErrorBuffer);
    // curl reports the SIZE answer as made-up header lines.
    curl_easy_setopt(FCurl, CURLOPT_HEADERFUNCTION, +[](char*, size_t size, size_t count, void*) { return size * count; });
    return true;
}

bool TFtpClient::Perform(const QString& remotePath, bool noBody, QIODevice* dest)
{
    FLastError.clear();
    if (Aborted()) {
        FLastError = QStringLiteral("aborted");
        return false;
    }
    if (!IsPlainHost(Host) || Port <= 0 || Port > 65535) {
        FLastError = QStringLiteral("bad host or port");
        return false;
    }
    // A line break would end the FTP command early and start another.
    if (HasControlChars(remotePath)) {
        FLastError = QStringLiteral("bad remote path");
        return false;
    }
    if (!PrepareHandle()) {
        FLastError = QStringLiteral("no curl handle");
        return false;
    }
    if (Deadline.hasExpired()) {
        FLastError = QStringLiteral("run deadline passed");
        return false;
    }
    const QByteArray url = "ftp://" + Host.toLatin1() + ':' + QByteArray::number(Port) + '/' + EncodeRemotePath(remotePath);
    curl_easy_setopt(FCurl, CURLOPT_URL, url.constData());
    curl_easy_setopt(FCurl, CURLOPT_NOBODY, noBody ? 1L : 0L);
    curl_easy_setopt(FCurl, CURLOPT_LOW_SPEED_LIMIT, long(LowSpeedBytesPerSecond));
    curl_easy_setopt(FCurl, CURLOPT_LOW_SPEED_TIME, long(LowSpeedSeconds));
    // 0 is curl's "no limit"; a deadline due now still gets its millisecond.
    curl_easy_setopt(FCurl, CURLOPT_TIMEOUT_MS, Deadline.isForever() ? 0L : long(qMax<qint64>(1, Deadline.remainingTime())));
    FDest = dest;
    FReceived = 0;
    FTooLarge = false;
    FLastProgress = -1;
    // The stall clock starts with the transfer, and the -1 above makes the first progress report
    // count as a change.
    FLastProgressAt = NowMs();
    FStalled = false;
    FErrorBuffer[0] = '\0';
    const CURLcode rc = curl_easy_perform(FCurl);
    FDest = nullptr;
    if (rc == CURLE_OK)
        return true;
    // The flags are tested before curl's own text, since a stop by a thunk reaches curl only as a
    // general callback or write error.
    if (FStalled)
        FLastError = QStringLiteral("read time-out");
    else if (rc == CURLE_OPERATION_TIMEDOUT && Deadline.hasExpired())
        FLastError = QStringLiteral("run deadline passed");
    else if (FTooLarge)
        FLastError = QStringLiteral("file too large");
    else if (Aborted())
        FLastError = QStringLiteral("aborted");
    else
        // curl's own text says which limit was hit ("Operation too slow...").
        FLastError = QString::fromLatin1(FErrorBuffer[0] ? FErrorBuffer : curl_easy_strerror(rc));
    // A broken control connection is not reused.
    if (rc != CURLE_REMOTE_FILE_NOT_FOUND && rc != CURLE_FTP_COULDNT_RETR_FILE)
        Disconnect();
    return false;
}

bool TFtpClient::Connect()
{
    // With an empty path and no body, nothing is fetched; success means the login worked.
    FConnected = Perform(QString(), true, nullptr);
    return FConnected;
}

qint64 TFtpClient::Size(const QString& remotePath)
{
    if (!Perform(remotePath, true, nullptr))
        return -1;
    // Stays -1 if curl has no size to report.
    curl_off_t len = -1;
    if (curl_easy_getinfo(FCurl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &len) != CURLE_OK)
        return -1;
    return qint64(len);
}

bool TFtpClient::Get(const QString& remotePath, QIODevice& dest, qint64 maxBytes)
{
    if (OnWorkBegin)
        OnWorkBegin();
    FMaxBytes = maxBytes;
    const bool ok = Perform(remotePath, false, &dest);
    // Back to no limit; the end notification below also runs after a failed transfer.
    FMaxBytes = -1;
    if (OnWorkEnd)
        OnWorkEnd();
    return ok;
}

bool TFtpClient::Get(const QString& remotePath, QByteArray& dest, qint64 maxBytes)
{
    QBuffer buf(&dest);
    // Append keeps bytes already in dest.
    buf.open(QIODevice::WriteOnly | QIODevice::Append);
    return Get(remotePath, static_cast<QIODevice&>(buf), maxBytes);
}

int TFtpClient::ProgressThunk(void* self, long long, long long dlNow, long long, long long)
{
    auto* c = static_cast<TFtpClient*>(self);
    if (c->Aborted())
        return 1;
    // A stall means the byte count stood still for longer than ReadTimeoutMs: at 60000, a gap of
    // 60001 ms stops the transfer. Connecting and logging in count too, as dlNow does not move
    // then.
    const qint64 now = NowMs();
    if (dlNow != c->FLastProgress) {
        c->FLastProgress = dlNow;
        c->FLastProgressAt = now;
    } else if (now - c->FLastProgressAt > c->ReadTimeoutMs) {
        c->FStalled = true;
        return 1;
    }
    return 0;
}

size_t TFtpClient::WriteThunk(char* data, size_t size, size_t count, void* self)
{
    auto* c = static_cast<TFtpClient*>(self);
    const qint64 n = qint64(size * count);
    if (c->Aborted())
        return 0;
    // Requests without a body still get curl's made-up size lines here.
    if (!c->FDest)
        return size_t(n);
    c->FReceived += n;
    // A block that crosses the limit is refused whole: with a limit of 100, blocks of 80 and 30
    // leave 80 bytes in the destination.
    if (c->FMaxBytes >= 0 && c->FReceived > c->FMaxBytes) {
        c->FTooLarge = true;
        return 0;
    }
    // A short write, such as on a full disk, returns 0, which differs from the block's size and
    // makes curl fail the transfer.
    return c->FDest->write(data, n) == n ? size_t(n) : 0;
}
