// The frame's view record: the planes follow from the two matrices.
#include "world/FrameView.h"

void FrameView::Look(const MATRIX& view)
{
    modelview = view;
    frustum.ExtractFrustumFaster(projection, modelview);
}
