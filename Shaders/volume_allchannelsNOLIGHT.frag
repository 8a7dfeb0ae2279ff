#version 120
// Slices through the tables, unlit.
// channel: 0-2 draw only that colour channel of volumeTexture, 3 grey,
// 4 a 16-bit value whose high byte is in volumeTexture and low byte in
// volumeTexture2.
uniform sampler3D volumeTexture;
uniform sampler3D volumeTexture2;
uniform sampler2D RGBlookupTexture;
uniform sampler2D RAGABAlookupTexture;
uniform int channel;

varying vec3 eyePosition;

float voxelValue(vec3 p)
{
    float v = texture3D(volumeTexture, p).r;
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

// The colour and opacity of the sample at texture position p and eye
// position eye, inside the volume.
vec4 shadeSample(vec3 p, vec3 eye)
{
    return classify(voxelValue(p));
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
