#pragma once
// How the renderer draws each of the user's clipping planes (one entry per
// plane in VolumeRenderer::clipDrawMode), as the clipping editor sets it.
enum ClipDrawMode {
    CLIP_OFF = 0,
    CLIP_WIREFRAME = 1,
    CLIP_SOLID_TEXTURE = 2, // black back, then the volume's texture on the cut
    CLIP_ALPHA_TEXTURE = 3, // the volume's texture on the cut, blended
};
