#include "TMJModel.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "TMBProgress.h"
#include "TMBShared.h"
#include "TMBSourceVolumeOpener.h"
#include "TMJStrings.h"

namespace fs = std::filesystem;

TMB_TRANSACTION_CLASS_DEFINE(TMJModel)

namespace {
bool isBdmvName(const std::string& name) {
    return name.size() == 4 && std::equal(name.begin(), name.end(), "BDMV", [](char a, char b) {
               return std::toupper(static_cast<unsigned char>(a)) == b;
           });
}

bool holdsBdmvFolder(const fs::path& folder) {
    std::error_code code;
    for (fs::directory_iterator it(folder, code), end; !code && it != end; it.increment(code))
        if (isBdmvName(it->path().filename().string()) && fs::is_directory(it->path(), code)) return true;
    return false;
}
}  // namespace

std::string TMJModel::volumePathForDiscPath(const std::string& discPath) {
    std::error_code code;
    if (discPath.empty()) return {};
    fs::path path = fs::absolute(discPath, code).lexically_normal();
    if (code) return {};
    if (!path.has_filename() && path.has_parent_path() && path != path.root_path()) path = path.parent_path();
    fs::file_status status = fs::status(path, code);
    if (code || !fs::exists(status)) return {};
    if (!fs::is_directory(status)) return path.string();
    if (holdsBdmvFolder(path)) return path.string();
    if (isBdmvName(path.filename().string()) && path.has_parent_path() && path.parent_path() != path)
        return path.parent_path().string();
    return {};
}

TMBRef<TMJModel> TMJModel::modelWithDiscPath(const std::string& discPath, TMBProgress* progress, TMBErrorRef* error) {
    std::string volumePath = volumePathForDiscPath(discPath);
    if (volumePath.empty()) {
        TMBShared::returnError(error, TMJStrings::table().format(TMJMessage::notDiscSource, discPath));
        return nullptr;
    }
    if (progress) {
        progress->setProgressIsIndeterminate(true);
        progress->setActionName(TMJStrings::table().text(TMJMessage::readingSource));
    }
    TMBRef<TMJModel> model = createRoot<TMJModel>();
    model->setPrimitiveVolumePath(volumePath);
    TMBRef<TMBSourceVolume> sourceVolume = TMBSourceVolumeOpener::sourceVolumeWithPath(volumePath, model.get(), error);
    if (!sourceVolume) {
        model->cancelTransaction();
        return nullptr;
    }
    model->setPrimitiveSourceVolume(sourceVolume);
    return model;
}

std::string TMJModel::sourceName() const { return fs::path(volumePath()).stem().string(); }
