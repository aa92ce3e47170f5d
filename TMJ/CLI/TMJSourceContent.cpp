#include "TMJSourceContent.h"

#include <filesystem>
#include <memory>
#include <openssl/evp.h>

#include "TMBFormat.h"
#include "TMBShared.h"

namespace fs = std::filesystem;

namespace {
struct DigestContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

bool isBdmvName(const std::string& name) {
    if (name.size() != 4) return false;
    for (std::size_t i = 0; i < 4; ++i)
        if (std::toupper(static_cast<unsigned char>(name[i])) != "BDMV"[i]) return false;
    return true;
}
}

std::string TMJSourceContent::folderHoldingBdmv(const std::string& sourcePath) {
    std::error_code code;
    fs::path path = fs::absolute(sourcePath, code).lexically_normal();
    if (code || !fs::is_directory(path, code)) return {};
    if (!path.has_filename()) path = path.parent_path();
    if (isBdmvName(path.filename().string())) return path.parent_path().string();
    for (fs::directory_iterator it(path, code), end; !code && it != end; it.increment(code))
        if (isBdmvName(it->path().filename().string()) && fs::is_directory(it->path(), code)) return path.string();
    return {};
}

bool TMJSourceContent::open(const std::string& sourcePath, TMBErrorRef* error) {
    if (load(sourcePath, error)) return true;
    if (error && *error && !(*error)->isCancel() && !basePath_.empty())
        *error = TMBShared::appError(TMBFormat("%@: %@", basePath_, (*error)->localizedDescription()));
    return false;
}

bool TMJSourceContent::load(const std::string& sourcePath, TMBErrorRef* error) {
    basePath_ = folderHoldingBdmv(sourcePath);
    if (basePath_.empty())
        return TMBShared::returnError(error, TMBFormat("%@: no BDMV folder found (give the folder that holds BDMV, or BDMV itself)", sourcePath));
    root_ = TMBTransactionRootObject::createRoot<TMBTransactionRootObject>();
    sourceVolume_ = TMBSourceMacVolume::sourceVolumeWithBaseDirectoryPath(basePath_, root_.get(), error);
    if (!sourceVolume_) {
        root_->cancelTransaction();
        return false;
    }
    std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> shaContext(EVP_MD_CTX_new());
    if (!shaContext || EVP_DigestInit_ex(shaContext.get(), EVP_sha1(), nullptr) != 1)
        return TMBShared::returnError(error, "SHA-1 is not available");
    content_ = TMDContent::contentWithSourceVolume(*sourceVolume_, shaContext.get(), nullptr, error, root_.get());
    if (!content_) {
        root_->cancelTransaction();
        return false;
    }
    root_->endTransactionWithUndoAction("");
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    EVP_DigestFinal_ex(shaContext.get(), digest, &digestLength);
    contentDigest_.clear();
    for (unsigned int i = 0; i < digestLength; ++i) contentDigest_ += TMBFormat("%.2x", digest[i]);
    return true;
}
