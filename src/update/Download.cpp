/*
 * Downloads a URL into a file. downloadFile starts a worker thread that runs runTransfer.
 * runTransfer streams the body through writeData into an AtomicFileWriter and commits it only when
 * the transfer fully succeeded. Progress goes from transferInfo to Transfer::report, then to
 * DownloadProgress::onProgress, and on to the current receiver. Meanwhile the calling thread keeps
 * its event loop running until the worker signals that it is done.
 */
#include "update/Download.h"

#include "platform/SafeFile.h"
#include "update/ByteSize.h"
#include "update/CurlTransfer.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <curl/curl.h>
#include <system_error>
#include <thread>

namespace lumora {

// Example: received 512 of 2048 gives "已下载 512 字节，共 2.00 KB" and percent 512*100/2048 = 25.
DownloadProgress::Line DownloadProgress::progressLine(qint64 received, qint64 total)
{
    Line line;
    // Each size text is cut to 255 characters.
    const QString got = formatByteSize(received).left(255);
    if (total > 0) {
        line.text = QStringLiteral("已下载 %1，共 %2").arg(got, formatByteSize(total).left(255));
        line.percent = static_cast<int>(received * 100 / total);
    } else {
        line.text = QStringLiteral("已下载 %1（总大小未知）").arg(got);
        line.percent = 0;
    }
    return line;
}

void DownloadProgress::onProgress(qint64 received, qint64 total)
{
    // The receiver can be swapped or cleared between reports; with none set, the report is
    // dropped.
    ProgressReceiver* r = receiver();
    if (!r)
        return;
    const Line line = progressLine(received, total);
    r->showProgress(line.text, line.percent);
}

// Keeps the header's constant equal to libcurl's size-exceeded code, negated as every curl code in
// a result is.
static_assert(kDownloadTooLarge == -CURLE_FILESIZE_EXCEEDED);

namespace {

// Shared state of one transfer, handed to both callbacks as their user pointer. It lives on
// runTransfer's stack for the whole transfer. lastNow and lastTotal start at -1 so the first real
// report is never taken for a repeat.
struct Transfer {
    CURL* curl = nullptr;
    AtomicFileWriter* out = nullptr;
    DownloadProgress* progress = nullptr;
    const std::atomic<bool>* cancel = nullptr;
    qint64 maxBytes = 0;
    bool tooLarge = false;
    curl_off_t lastNow = -1;
    curl_off_t lastTotal = -1;

    void report(curl_off_t now, curl_off_t total)
    {
        // libcurl calls back many times with unchanged counts, and with 0/0
        // before the response headers arrive; neither says anything new.
        if (!progress || (now == lastNow && total == lastTotal) || (now == 0 && total == 0))
            return;
        // The body of an error response is not the file the user waits for.
        long status = 0;
        // The status read here is the one received so far.
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 400)
            return;
        lastNow = now;
        lastTotal = total;
        progress->onProgress(now, total);
    }
};

size_t writeData(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // Past the cap the transfer ends here, before the bytes reach the disk.
    if (t->out->bytesWritten() + qint64(n) > t->maxBytes) {
        t->tooLarge = true;
        return 0;
    }
    // A failed disk write also returns 0, which ends the transfer as a write error.
    return t->out->write(QByteArrayView(data, static_cast<qsizetype>(n))) ? n : 0;
}

int transferInfo(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t)
{
    auto* t = static_cast<Transfer*>(user);
    // A non-zero return aborts the transfer from libcurl's side; performCancellable checks the
    // same flag between polls.
    if (t->cancel && t->cancel->load())
        return 1;
    t->report(dlnow, dltotal);
    return 0;
}

int runTransfer(const QString& url, const QString& localPath, DownloadProgress* progress,
                const DownloadOptions& options)
{
    // The temporary file is opened before any network work, so an unwritable target fails at once.
    AtomicFileWriter out(localPath, AtomicFileWriter::TemporaryKind::Download);
    if (!out.open())
        return -CURLE_WRITE_ERROR;

    CURL* curl = curl_easy_init();
    if (!curl)
        return -CURLE_FAILED_INIT;
    Transfer t{curl, &out, progress, options.cancel};
    // A cap of 0 or less falls back to the default, so no download runs uncapped.
    t.maxBytes = options.maxBytes > 0 ? options.maxBytes : DownloadOptions::DefaultMaxBytes;
    const QByteArray address = url.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    // Both the first request and every redirect are limited to http and https.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    // Needed for libcurl on a worker thread: timeouts must not use signals.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // A status of 400 or more ends the transfer instead of writing an error page into the file.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Lumora");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT,
                     static_cast<long>(options.connectTimeout.count()));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.stallTimeout.count()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(options.totalTimeout.count()));
    // A Content-Length over the cap is refused before the body arrives, giving
    // CURLE_FILESIZE_EXCEEDED.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.maxBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, transferInfo);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    // Without this, libcurl never calls transferInfo, and neither cancel nor progress would work
    // through it.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

    const CURLcode rc = performCancellable(curl, options.cancel);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t total = 0;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
    curl_off_t received = 0;
    curl_easy_getinfo(curl, CURLINFO_SIZE_DOWNLOAD_T, &received);
    if (status < 400 && rc == CURLE_OK) {
        // The last report may have been swallowed by libcurl's own pacing.
        t.report(received, total > 0 ? total : 0);
    }
    curl_easy_cleanup(curl);

    // The checks run in order: HTTP status, then size, then curl code, then commit. For example, a
    // 404 gives -404 even though libcurl also reported an error.
    if (status >= 400)
        return -static_cast<int>(status);
    if (t.tooLarge || rc == CURLE_FILESIZE_EXCEEDED)
        return kDownloadTooLarge;
    if (rc != CURLE_OK)
        return -static_cast<int>(rc);
    // Only here does the temporary file replace the target.
    if (!out.commit())
        return -CURLE_WRITE_ERROR;
    return 0;
}

} // namespace

DownloadResult downloadFile(const QString& url, const QString& localPath,
                            DownloadProgress* progress, const DownloadOptions& options)
{
    initCurlOnce();
    DownloadResult result;
    std::atomic<bool> done{false};
    // Without an application or a thread dispatcher the caller simply blocks in join.
    QAbstractEventDispatcher* dispatcher =
        QCoreApplication::instance() ? QThread::currentThread()->eventDispatcher() : nullptr;

    std::thread worker;
    // std::thread throws system_error when no thread can be started.
    try {
        // The lambda captures locals by reference; they stay valid because this function joins
        // before it returns.
        worker = std::thread([&] {
            result.code = runTransfer(url, localPath, progress, options);
            done.store(true);
            // Wakes WaitForMoreEvents so the loop rechecks done instead of sleeping on.
            if (dispatcher)
                dispatcher->wakeUp();
        });
    } catch (const std::system_error&) {
        result.code = kDownloadNotStarted;
        return result;
    }
    if (dispatcher) {
        // Keep repaints, progress updates and clicks flowing; the worker
        // wakes the dispatcher when it ends.
        while (!done.load())
            dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    worker.join();
    // Set only after the worker has finished.
    result.started = true;
    return result;
}

bool createFoldersAlongPath(const QString& path)
{
    QDir root;
    // Walks each "/" in turn, so "a/b/c.txt" checks "a" and then "a/b"; the last part is never
    // created. A leading "/" gives an empty prefix, which is skipped. Relative paths are resolved
    // from the current folder.
    for (qsizetype i = path.indexOf(u'/'); i >= 0; i = path.indexOf(u'/', i + 1)) {
        const QString part = path.left(i);
        if (part.isEmpty() || QFileInfo(part).isDir())
            continue;
        // A folder that appeared in the meantime counts as success.
        if (!root.mkdir(part) && !QFileInfo(part).isDir())
            return false;
    }
    return true;
}

} // namespace lumora
