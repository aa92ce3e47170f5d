/*
 * Computes the area a scene covers by merging the crop rectangles of its cuts in one pass, and
 * names "cuts" as the key on which the "sceneBounds" value depends.
 */
#include "TMDGraphicsScene.h"

#include <algorithm>

TMB_TRANSACTION_CLASS_DEFINE(TMDGraphicsScene)

TMBRef<TMDGraphicsScene> TMDGraphicsScene::sceneWithRootObject(const TMBTransactionObject* rootObject) {
    return createWithRootObject<TMDGraphicsScene>(rootObject);
}

static bool isEmptyRect(const TMBRect& r) { return r.size.width <= 0 || r.size.height <= 0; }

TMBRect TMDGraphicsScene::sceneBounds() const {
    TMBRect bounds{};
    for (std::size_t i = 0; i < countOfCuts(); ++i) {
        TMBRect crop = objectInCutsAtIndex(i)->frameCropBounds();
        if (isEmptyRect(bounds)) {
            bounds = crop;
        } else if (!isEmptyRect(crop)) {
            // Edges are merged rather than sizes: 20×20 at (10, 10) with 10×10 at (50, 0) gives
            // left 10, top 0, right 60, bottom 30, so 50×30 at (10, 0).
            float left = std::min(bounds.origin.x, crop.origin.x), top = std::min(bounds.origin.y, crop.origin.y);
            float right = std::max(bounds.origin.x + bounds.size.width, crop.origin.x + crop.size.width);
            float bottom = std::max(bounds.origin.y + bounds.size.height, crop.origin.y + crop.size.height);
            bounds = TMBRect{{left, top}, {right - left, bottom - top}};
        }
    }
    return bounds;
}

std::vector<std::string> TMDGraphicsScene::keyPathsForValuesAffectingValueForKey(const std::string& key) const {
    if (key == "sceneBounds") return {"cuts"};
    return {};
}
