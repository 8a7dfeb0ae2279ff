// Several neighbouring view-aligned slices in one fragment. This text follows
// a volume program, whose shadeSample gives the colour of one sample, and
// replaces its main. The slab's polygon lies on its farthest slice; sample j
// lies j slices nearer, at the texture and eye positions and the depth that
// slice has at this pixel. The samples are composited in float as the blend
// would composite the slices, back to front, and the blend then takes the
// slab once. A sample adds nothing where its slice would draw nothing:
// outside the volume, behind what was drawn before the volume, or outside a
// clip plane. The depth written is that of the nearest slice that would have
// drawn here.
//
// Set before this text: SLAB_SAMPLES, the samples per fragment, and
// SLAB_STEPS, the calls of slabSample for each;
// SLAB_COMPOSITE, 1 alpha blending, 2 maximum, 3 minimum, 0 only the depth
// (the slabs that skip empty space leave it to such a pass); SLAB_CLIP when
// the clip planes cut the volume.
uniform vec3 slabTextureStep; // texture position from one slice to the next
uniform vec3 slabEyeStep;     // eye position from one slice to the next
uniform float slabDepthStep;  // window depth from one slice to the next
uniform int slabCount;        // slices in this slab, SLAB_SAMPLES but in the last one
uniform sampler2D slabDepth;  // the depth buffer before the volume pass
uniform vec4 slabDepthView;   // the viewport's origin and reciprocal size
#ifdef SLAB_CLIP
uniform vec4 slabClipPlanes[6]; // eye space; a sample is kept where all are >= 0
uniform vec3 slabClipStepA;     // planes 0-2 from one slice to the next
uniform vec3 slabClipStepB;     // planes 3-5
uniform float slabClipSamples;  // 1: this draw's samples obey the planes
uniform float slabClipDepth;    // 1: every channel drawn obeys them, so the depth does
#endif

// The fragment's state while its samples are taken.
vec3 p0;
float z0, before, nearest;
#ifdef SLAB_CLIP
vec3 clipA, clipB;
#endif
#if SLAB_COMPOSITE == 1
vec3 colour;        // premultiplied
float transparency;
#elif SLAB_COMPOSITE != 0
vec4 result;
#endif

// Sample f of the slab, f = 0 the farthest.
void slabSample(float f)
{
    vec3 p = p0 + f * slabTextureStep;
    bool inside = f < float(slabCount) && !outsideVolume(p) && z0 + f * slabDepthStep <= before;
    bool drawn = inside;
#ifdef SLAB_CLIP
    bool kept = all(greaterThanEqual(clipA + f * slabClipStepA, vec3(0.0)))
             && all(greaterThanEqual(clipB + f * slabClipStepB, vec3(0.0)));
    drawn = inside && (kept || slabClipSamples == 0.0);
    if (inside && (kept || slabClipDepth == 0.0))
        nearest = f;
#else
    if (inside)
        nearest = f;
#endif
#if SLAB_COMPOSITE != 0
    vec4 s = shadeSample(p, eyePosition + f * slabEyeStep);
#endif
#if SLAB_COMPOSITE == 1
    float a = drawn ? clamp(s.a, 0.0, 1.0) : 0.0;
    colour = mix(colour, clamp(s.rgb, 0.0, 1.0), a);
    transparency *= 1.0 - a;
#elif SLAB_COMPOSITE == 2
    result = drawn ? max(result, s) : result;
#elif SLAB_COMPOSITE == 3
    result = drawn ? min(result, s) : result;
#endif
}

void main()
{
    p0 = gl_TexCoord[0].stp;
    z0 = gl_FragCoord.z;
    before = texture2D(slabDepth, (gl_FragCoord.xy - slabDepthView.xy) * slabDepthView.zw).r;
    nearest = -1.0;
#ifdef SLAB_CLIP
    vec4 e = vec4(eyePosition, 1.0);
    clipA = vec3(dot(slabClipPlanes[0], e), dot(slabClipPlanes[1], e), dot(slabClipPlanes[2], e));
    clipB = vec3(dot(slabClipPlanes[3], e), dot(slabClipPlanes[4], e), dot(slabClipPlanes[5], e));
#endif
#if SLAB_COMPOSITE == 1
    colour = vec3(0.0);
    transparency = 1.0;
#elif SLAB_COMPOSITE == 2
    result = vec4(0.0);
#elif SLAB_COMPOSITE == 3
    result = vec4(1.0);
#endif
    // slabSample(0.0) to slabSample(SLAB_SAMPLES - 1.0), written out: a
    // loop the compiler leaves rolled runs masked on the software rasteriser.
    SLAB_STEPS
    if (nearest < 0.0)
        discard;
    gl_FragDepth = z0 + nearest * slabDepthStep;
#if SLAB_COMPOSITE == 1
    float opacity = 1.0 - transparency;
    gl_FragColor = vec4(opacity > 0.0 ? colour / opacity : vec3(0.0), opacity);
#elif SLAB_COMPOSITE == 0
    gl_FragColor = vec4(0.0);
#else
    gl_FragColor = result;
#endif
}
