#pragma once
// The once-per-start self-update, as steps the main frame calls from its
// handlers: the version file's address, the version file's reading, and the
// verified start of the downloaded package.
//
// The frame's side:
//   StartUpdateCheck:     address = UpdateCheckAddress(configParam, CurrentTime32());
//                         AddDownload(address, WM_CONFIG_DOWNLOADED); SetEvent(work)
//   OnConfigDownloaded:   HandleDownloadedVersionFile(result.strUrl, GetModulePath(FALSE),
//                         ClientVersion(), queue) with a queue that keeps the package's
//                         version and calls AddDownload(url, WM_UPDATE_DOWNLOADED);
//                         then SetEvent(work)
//   OnUpdateDownloaded:   if VerifyAndLaunchPackage(result.strUrl, kept package):
//                         hide the windows, post the exit command
#include <functional>
#include <string>

#include "framework/core/Types.h"

namespace orv {

// Dots removed, then read as atoi does: "1.0.0.1" is 1001, "2.0" is 20.
int VersionNumber(const CString& text);
bool IsNewerVersion(const CString& remote, const CString& local);

// "%s?%ld" of configParam and the time; empty when configParam is.
CString UpdateCheckAddress(const CString& configParam, int time);

// What the version file announces: <ANY><CLIENT version="..." url="..."/></ANY>.
struct UpdatePackage {
    CString version;
    CString url;
};

// The first element's first CLIENT child; FALSE when the file does not load
// or has none. A missing attribute reads as empty.
bool ReadVersionFile(const CString& path, UpdatePackage& package);

using QueuePackage = std::function<void(const UpdatePackage& package)>;

// Queues the announced package when its version is newer than clientVersion
// and it has an address.
void ParseVersionFile(const CString& path, const CString& clientVersion, const QueuePackage& queue);

// The downloaded version file: copied to "config.xml" in programFolder (or,
// when that cannot be created, in fallbackFolder), parsed from there, and
// then both files are deleted, whatever happened.
void HandleDownloadedVersionFile(const CString& downloadedPath, const CString& programFolder,
                                 const CString& clientVersion, const QueuePackage& queue,
                                 const CString& fallbackFolder);
// The same with the download cache folder as the fallback.
void HandleDownloadedVersionFile(const CString& downloadedPath, const CString& programFolder,
                                 const CString& clientVersion, const QueuePackage& queue);

enum class PackageOutcome {
    Launched,      // the package runs: the client exits
    NoPackage,     // no file, or no announced version
    NoSignature,   // the signature file could not be fetched
    NotVerified,   // bad, foreign or replayed signature, or no key in this build
    LaunchFailed,  // verified, but it could not be started: the client stays
};

// The program's publisher key (resource UPDATEKEY 1); empty when it has none.
std::string UpdatePublicKey();

struct PackageLaunch {
    // Base64 minisign public key of the publisher (empty: nothing verifies).
    std::string publicKey = UpdatePublicKey();
    // The signature file's text, from the package's address + ".minisig".
    std::function<std::string(const CString& signatureUrl)> fetchSignature;
    // Starts the program at path; true when its process was created.
    std::function<bool(const CString& path)> launch;
};

// The signature file over a bounded GET (15 s, 16 KiB, HTTP 200 only).
std::string FetchPackageSignature(const CString& signatureUrl);
// Makes the file executable for its owner only, then starts it by its path.
bool LaunchPackage(const CString& packagePath);

// Verifies packagePath against the signature at announced.url + ".minisig",
// which must name announced.version, then starts it.
PackageOutcome CheckAndLaunchPackage(const CString& packagePath, const UpdatePackage& announced,
                                     const PackageLaunch& how);
// True when the client should exit: the verified package was started.
bool VerifyAndLaunchPackage(const CString& packagePath, const UpdatePackage& announced,
                            const PackageLaunch& how = {});

} // namespace orv
