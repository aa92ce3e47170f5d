#include "TMJSourceContent.h"

#include <memory>
#include <openssl/evp.h>

#include "TMBFormat.h"
#include "TMBShared.h"

namespace {
struct DigestContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
}  // namespace

bool TMJSourceContent::open(const std::string& sourcePath, TMBErrorRef* error, const TMBTransactionObject* contentRoot) {
    if (load(sourcePath, contentRoot, error)) return true;
    if (error && *error && !(*error)->isCancel() && !basePath_.empty())
        *error = TMBShared::appError(TMBFormat("%@: %@", basePath_, (*error)->localizedDescription()));
    return false;
}

TMJSourceContent TMJSourceContent::withContent(TMBRef<TMDContent> content) const {
    TMJSourceContent other = *this;
    other.content_ = std::move(content);
    return other;
}

bool TMJSourceContent::load(const std::string& sourcePath, const TMBTransactionObject* contentRoot, TMBErrorRef* error) {
    model_ = TMJModel::modelWithDiscPath(sourcePath, nullptr, error);
    if (!model_) return false;
    basePath_ = model_->volumePath();
    std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> shaContext(EVP_MD_CTX_new());
    if (!shaContext || EVP_DigestInit_ex(shaContext.get(), EVP_sha1(), nullptr) != 1)
        return TMBShared::returnError(error, "SHA-1 is not available");
    content_ = TMDContent::contentWithSourceVolume(sourceVolume(), shaContext.get(), nullptr, error, contentRoot ? contentRoot : model_.get());
    if (!content_) {
        model_->cancelTransaction();
        return false;
    }
    model_->endTransactionWithUndoAction("");
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    EVP_DigestFinal_ex(shaContext.get(), digest, &digestLength);
    contentDigest_.clear();
    for (unsigned int i = 0; i < digestLength; ++i) contentDigest_ += TMBFormat("%.2x", digest[i]);
    return true;
}

TMBRef<TMDIGStream> TMJSourceContent::igStreamForClipNumber(uint32_t clipNumber, TMBErrorRef* error) const {
    TMBRef<TMDClipInfoFile> clipInfo = content_->objectInClipInfosForKey(TMBValue(clipNumber));
    if (clipInfo && clipInfo->igStream()) return clipInfo->igStream();
    TMBTransactionRootObject* root = content_->mutableRootObject();
    root->beginTransaction();
    TMBRef<TMDIGStream> stream = content_->igStreamForClipNumber(clipNumber, sourceVolume(), nullptr, error);
    if (stream && clipInfo) clipInfo->mutableElementaryStreams()->setObject(stream, TMBValue(TMDIGStream::streamPid));
    root->endTransactionWithUndoAction("");
    return stream;
}
