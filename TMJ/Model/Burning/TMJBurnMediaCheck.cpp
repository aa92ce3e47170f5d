/*
 * Compares what a job needs with what a medium offers and answers proceed, ask or refuse with a
 * reason. jobWithVolume gathers the needs from the model and its output volume, checkMedia runs
 * the tests and stops at the first that fails, and plan puts the intended burn into words. Nothing
 * here touches the drive; the medium's description and the device name come from the caller.
 */
#include "TMJBurnMediaCheck.h"

#include "TMBFormat.h"
#include "TMBVirtualUDFVolume.h"
#include "TMJAuthoringInfo.h"
#include "TMJModel.h"
#include "TMJStrings.h"

TMJBurnMediaCheck::Job TMJBurnMediaCheck::jobWithVolume(const TMJModel& model, TMBVirtualUDFVolume& volume) {
    Job job;
    TMBRef<TMJAuthoringInfo> info = model.authoringInfo();
    job.volumeIdentifier = volume.volumeIdentifier();
    job.isBDMedia = info->isBDMedia();
    job.layerCount = info->mediaLayerCount();
    job.diameterCm = info->mediaDiameterCm();
    job.volumeSectors = volume.totalSectors();
    TMBRef<TMBVirtualUDFLayerBreak> layerBreak = volume.layerBreak();
    // A break at or past the end of the volume is left out, since all the data then fits before it
    // and no medium has to be refused for it.
    if (volume.layerCount() > 1 && layerBreak && layerBreak->sectorStart() < job.volumeSectors)
        job.layerBreakSector = layerBreak->sectorStart();
    return job;
}

std::optional<TMJBurnMediaCheck::Result> TMJBurnMediaCheck::refusalOfLayerBreak(const Job& job, const TMJBurnMedia& media,
                                                                                const std::string& device) {
    // A single-layer medium is not refused here; if its layer count differs from the job's,
    // checkMedia asks instead.
    if (!job.layerBreakSector || media.isPseudo() || media.layers < 2) return std::nullopt;
    const TMBStringTable<TMJMessage>& strings = TMJStrings::table();
    // libburn has no way to set the layer-0 size of a DVD-R DL or DVD+R DL.
    if (TMJBurnMedia::isDualLayerDVDProfile(media.profileCode))
        return refusal(strings.format(TMJMessage::burnLayerBreakNotSettable, device, media.profile, *job.layerBreakSector));
    // The break is the first sector after layer 0's data, so it may equal the layer's size: with
    // 24438784 sectors on two layers, 12219392 passes and 12219393 is refused.
    if (*job.layerBreakSector > media.layer0Sectors())
        return refusal(strings.format(TMJMessage::burnLayerBreakBeyondLayer0, *job.layerBreakSector, device, media.layer0Sectors()));
    return std::nullopt;
}

// The order matters: the refusals come before the comparison with the job's settings, so the user
// is asked only about a medium that can take the volume. The first test also guards every later
// use of the medium's value.
TMJBurnMediaCheck::Result TMJBurnMediaCheck::checkMedia(const Job& job, const std::optional<TMJBurnMedia>& media,
                                                        const std::string& device) {
    const TMBStringTable<TMJMessage>& strings = TMJStrings::table();
    if (!media) return refusal(strings.format(TMJMessage::burnNoMedium, device));
    if (!TMJBurnMedia::isWritableProfile(media->profileCode))
        return refusal(strings.format(TMJMessage::burnMediumNotWritable, device, media->profile.empty() ? std::string("unknown") : media->profile));
    // Tests overwritable, not rewritable: a used sequential DVD-RW is refused until it has been
    // erased.
    if (!media->blank && !TMJBurnMedia::isOverwritableProfile(media->profileCode))
        return refusal(strings.format(TMJMessage::burnMediumNotBlank, device, media->profile));
    if (job.volumeSectors > media->freeSectors)
        return refusal(strings.format(TMJMessage::burnVolumeTooLarge, job.volumeSectors, device, media->freeSectors));
    if (std::optional<Result> layerRefusal = refusalOfLayerBreak(job, *media, device)) return *layerRefusal;
    // A pseudo-medium has no real kind, layers or diameter to compare, so it goes straight to
    // proceed.
    if (!media->isPseudo() &&
        (media->isBD() != job.isBDMedia || media->layers != job.layerCount || media->diameterCm() != job.diameterCm))
        return {Verdict::ask, strings.format(TMJMessage::burnMediaDiffer, device, media->summary(), jobMediaSummary(job))};
    return {};
}

std::string TMJBurnMediaCheck::jobMediaSummary(const Job& job) {
    return TMBFormat("%@, %lu %@, %lu cm", job.isBDMedia ? "BD" : "DVD", job.layerCount, job.layerCount == 1 ? "layer" : "layers",
                     job.diameterCm);
}

// Only describes the burn and repeats no check, so it says nothing about whether checkMedia would
// accept the medium. Without verify the last part is empty.
std::string TMJBurnMediaCheck::plan(const Job& job, const TMJBurnMedia& media, const std::string& device, bool verify) {
    const TMBStringTable<TMJMessage>& strings = TMJStrings::table();
    return strings.format(TMJMessage::burnPlan, job.volumeIdentifier, job.volumeSectors, device, media.summary(), media.freeSectors,
                          verify ? strings.text(TMJMessage::burnPlanVerify) : std::string());
}
