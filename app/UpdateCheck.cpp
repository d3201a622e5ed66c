/*
 * Finds, checks and starts a newer client package. The downloaded version file is copied under a
 * private name, parsed, and its package passed to the queue callback if it is newer and has an
 * address. Once the caller has that package on disk, CheckAndLaunchPackage fetches the signature,
 * verifies the file and starts it, in that order. The steps share no state here: the caller must
 * keep the announced UpdatePackage between them, because the signature's address and the expected
 * version come from it.
 */
#include "app/UpdateCheck.h"

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <tinyxml.h>

#include "framework/system/Files.h"
#include "framework/system/Internet.h"
#include "framework/system/PackageSignature.h"
#include "framework/system/Resources.h"
#include "framework/shell/Spawn.h"
#include "framework/core/Text.h"
#include "framework/system/XmlText.h"

namespace orv {

int VersionNumber(const CString& text)
{
    CString digits;
    for (wchar_t c : text)
        if (c != L'.') digits += c;
    return Atoi(WideToUtf8(digits));
}

bool IsNewerVersion(const CString& remote, const CString& local)
{
    return VersionNumber(remote) > VersionNumber(local);
}

CString UpdateCheckAddress(const CString& configParam, int time)
{
    if (configParam.empty()) return {};
    // The time changes the query string, so a cache keyed by the whole address does not answer
    // with an older version file.
    return configParam + L"?" + std::to_wstring(time);
}

bool ReadVersionFile(const CString& path, UpdatePackage& package)
{
    TiXmlDocument doc;
    if (!LoadXmlFile(doc, WideToUtf8(path))) return false;
    const TiXmlElement* first = doc.FirstChildElement();
    if (!first) return false;
    const TiXmlElement* client = first->FirstChildElement("CLIENT");
    if (!client) return false;
    // Attribute() returns null for a missing attribute, and its text belongs to doc, so both are
    // converted to own strings before doc goes out of scope.
    const char* version = client->Attribute("version");
    const char* url = client->Attribute("url");
    package.version = version ? Utf8ToWide(version) : CString();
    package.url = url ? Utf8ToWide(url) : CString();
    // True even when both attributes are missing; ParseVersionFile is what turns away an empty
    // address.
    return true;
}

void ParseVersionFile(const CString& path, const CString& clientVersion, const QueuePackage& queue)
{
    UpdatePackage package;
    if (!ReadVersionFile(path, package)) return;
    // An equal version ends here too, so an up-to-date client queues nothing.
    if (!IsNewerVersion(package.version, clientVersion)) return;
    if (package.url.empty() || !queue) return;
    queue(package);
}

void HandleDownloadedVersionFile(const CString& downloadedPath, const CString& programFolder,
                                 const CString& clientVersion, const QueuePackage& queue,
                                 const CString& fallbackFolder)
{
    if (downloadedPath.empty()) return;
    const std::string downloaded = WideToUtf8(downloadedPath);
    // Read whole into memory once, so that a failed write to the first folder can be repeated in
    // the second from the same bytes.
    const std::optional<std::string> data = ReadWholeFile(downloaded);
    if (!data) {
        ::unlink(downloaded.c_str());
        return;
    }
    // A program folder the user cannot write to (a system-wide install) must
    // not end the check: the copy then goes to the client's own cache. The
    // copy's name is this process's own: clients of other accounts run from
    // the same folder, and one's copy must not be parsed or deleted by another.
    const std::string name = "/config." + std::to_string(::getpid()) + ".xml";
    std::string copy;
    // Tried in order until one write succeeds; process 4711 writes "/config.4711.xml" below the
    // folder. An empty folder is skipped because the candidate would then lie in the root
    // directory.
    for (const CString& folder : {programFolder, fallbackFolder}) {
        if (folder.empty()) continue;
        const std::string candidate = WideToUtf8(folder) + name;
        if (ReplaceFileAtomically(candidate, *data, 0600)) {
            copy = candidate;
            break;
        }
    }
    // If neither folder took the copy, nothing is parsed, but the download is still deleted below.
    if (!copy.empty()) {
        ParseVersionFile(Utf8ToWide(copy), clientVersion, queue);
        ::unlink(copy.c_str());
    }
    ::unlink(downloaded.c_str());
}

void HandleDownloadedVersionFile(const CString& downloadedPath, const CString& programFolder,
                                 const CString& clientVersion, const QueuePackage& queue)
{
    HandleDownloadedVersionFile(downloadedPath, programFolder, clientVersion, queue, DownloadCacheFolder());
}

std::string UpdatePublicKey()
{
    const ResourceBytes key = FindResource("UPDATEKEY", 1);
    if (!key.data) return {};
    // Built from pointer and size, so the resource needs no terminating zero. The loop below
    // strips line ends and blanks from the tail, leaving the bare key text.
    std::string line(reinterpret_cast<const char*>(key.data), key.size);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

std::string FetchPackageSignature(const CString& signatureUrl)
{
    HttpGetOptions options;
    options.timeoutMs = 15000;
    options.maxBytes = 16 * 1024;
    const HttpGetResult result = HttpGet(WideToUtf8(signatureUrl), options);
    // The code is tested as well as the status, so the body of an error page is not taken for a
    // signature. Empty text becomes NoSignature in CheckAndLaunchPackage.
    if (result.status != HttpGetStatus::Ok || result.httpCode != 200) return {};
    return result.body;
}

bool LaunchPackage(const CString& packagePath)
{
    const std::string path = WideToUtf8(packagePath);
    // Without the execute bit the file could not be started; if the mode cannot be set, no process
    // is attempted.
    if (::chmod(path.c_str(), 0700) != 0) return false;
    return SpawnDetached(path);
}

PackageOutcome CheckAndLaunchPackage(const CString& packagePath, const UpdatePackage& announced,
                                     const PackageLaunch& how)
{
    if (packagePath.empty() || announced.version.empty() || announced.url.empty()) return PackageOutcome::NoPackage;
    const CString signatureUrl = announced.url + L".minisig";
    // An unset function in how falls back to the real fetch here and the real launch below, so a
    // caller that must not touch the network or start processes has to set both.
    const std::string signature = how.fetchSignature ? how.fetchSignature(signatureUrl) : FetchPackageSignature(signatureUrl);
    if (signature.empty()) return PackageOutcome::NoSignature;
    // Any result but Valid returns before the launch step; keep this check ahead of it.
    if (VerifyPackageSignature(packagePath, signature, how.publicKey, WideToUtf8(announced.version)) !=
        SignatureCheck::Valid)
        return PackageOutcome::NotVerified;
    const bool started = how.launch ? how.launch(packagePath) : LaunchPackage(packagePath);
    return started ? PackageOutcome::Launched : PackageOutcome::LaunchFailed;
}

bool VerifyAndLaunchPackage(const CString& packagePath, const UpdatePackage& announced, const PackageLaunch& how)
{
    return CheckAndLaunchPackage(packagePath, announced, how) == PackageOutcome::Launched;
}

} // namespace orv
