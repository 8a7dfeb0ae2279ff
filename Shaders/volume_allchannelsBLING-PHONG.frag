#version 120
// Slices through the tables with Blinn-Phong lighting from light 0 on the gradient.
// channel: 0-2 draw only that colour channel of volumeTexture, 3 grey,
// 4 a 16-bit value whose high byte is in volumeTexture and low byte in
// volumeTexture2.
uniform sampler3D volumeTexture;
uniform sampler3D volumeTexture2;
uniform sampler2D RGBlookupTexture;
uniform sampler2D RAGABAlookupTexture;
uniform int channel;

varying vec3 eyePosition;

// The value at p from its first byte v (read from volumeTexture).
float voxelValue(vec3 p, float v)
{
    if (channel == 4)
        v = (v * 65280.0 + texture3D(volumeTexture2, p).r * 255.0) / 65535.0;
    return v;
}

// Centre of table entry round(v * 255).
vec2 tableCoord(float v)
{
    return vec2(v * (255.0 / 256.0) + 0.5 / 256.0, 0.5);
}

// The colour channels this draw writes.
vec3 channelMask()
{
    if (channel == 0)
        return vec3(1.0, 0.0, 0.0);
    if (channel == 1)
        return vec3(0.0, 1.0, 0.0);
    if (channel == 2)
        return vec3(0.0, 0.0, 1.0);
    return vec3(1.0);
}

// Colour and opacity of a value through the two tables.
vec4 classify(float v)
{
    vec3 colour = texture2D(RGBlookupTexture, tableCoord(v)).rgb;
    vec3 opacity = texture2D(RAGABAlookupTexture, tableCoord(v)).rgb;
    vec3 mask = channelMask();
    float alpha = channel <= 2 ? dot(opacity, mask) : (opacity.r + opacity.g + opacity.b) / 3.0;
    return vec4(colour * mask, alpha);
}

bool outsideVolume(vec3 p)
{
    return any(lessThan(p, vec3(0.0))) || any(greaterThan(p, vec3(1.0)));
}

// Forward differences in texture space from the first byte v at p (three more
// samples instead of six); one step is a voxel of a 256 volume. The
// neighbours are read from volumeTexture alone: the low byte of a 16-bit
// value changes no normal, and the renderer's software rasteriser would
// fetch it for every sample even where channel is not 4.
vec3 gradient(vec3 p, float v)
{
    const float h = 1.0 / 256.0;
    return vec3(texture3D(volumeTexture, p + vec3(h, 0.0, 0.0)).r - v,
                texture3D(volumeTexture, p + vec3(0.0, h, 0.0)).r - v,
                texture3D(volumeTexture, p + vec3(0.0, 0.0, h)).r - v) / h;
}

// The texture matrix maps slice positions into the volume, so a texture-space
// gradient returns to eye space through its transpose.
vec3 eyeGradient(vec3 p, float v)
{
    return gl_NormalMatrix * (gradient(p, v) * mat3(gl_TextureMatrix[0]));
}

// Direction to light 0 (directional or point).
vec3 lightVector(vec3 eye)
{
    vec4 lp = gl_LightSource[0].position;
    return normalize(lp.xyz - eye * lp.w);
}

// The projection is orthographic: the viewer looks down -z.
const vec3 viewVector = vec3(0.0, 0.0, 1.0);

// Gradients weaker than this, far below one 8-bit step between the
// neighbouring samples, belong to homogeneous regions with no surface.
const float weakGradient = 0.05;

// Surface normal from a gradient, turned towards the viewer. As the gradient
// fades the normal leans towards the viewer: a flat region is shaded like a
// surface seen head-on, with no seam where the gradient fades out.
vec3 shadingNormal(vec3 g)
{
    float strength = length(g);
    if (strength < 1e-6)
        return viewVector;
    vec3 n = -g / strength;
    if (dot(n, viewVector) < 0.0)
        n = -n;
    return normalize(mix(viewVector, n, smoothstep(0.0, weakGradient, strength)));
}

// The light colours scale the table colour around mid grey, the default
// diffuse colour of light 0: a surface facing that light keeps its table
// colour, and brighter or darker light colours brighten or darken it.
const float lightScale = 2.0;

// The colour and opacity of the sample at texture position p and eye
// position eye, inside the volume.
vec4 shadeSample(vec3 p, vec3 eye)
{
    float high = texture3D(volumeTexture, p).r;
    float value = voxelValue(p, high);
    vec4 base = classify(value);
    vec3 n = shadingNormal(eyeGradient(p, high));
    vec3 l = lightVector(eye);
    float nl = max(dot(n, l), 0.0);
    vec3 h = normalize(l + viewVector);
    float specular = nl > 0.0 ? pow(max(dot(n, h), 0.0), 32.0) : 0.0;
    vec3 colour = base.rgb * (gl_LightSource[0].ambient.rgb + gl_LightSource[0].diffuse.rgb * nl)
                + gl_LightSource[0].specular.rgb * specular * channelMask();
    return vec4(clamp(colour * lightScale, 0.0, 1.0), base.a);
}

// A slab program supplies its own main, which takes several samples.
#ifndef SLAB_SAMPLES
void main()
{
    vec3 p = gl_TexCoord[0].stp;
    if (outsideVolume(p))
        discard;
    gl_FragColor = shadeSample(p, eyePosition);
}
#endif
