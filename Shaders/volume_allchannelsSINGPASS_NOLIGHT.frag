#version 120
// All three channels in one draw, unlit. There is no opacity table on this
// pass: a voxel is as opaque as its strongest coloured channel.
uniform sampler3D volumeTextureR;
uniform sampler3D volumeTextureG;
uniform sampler3D volumeTextureB;
uniform sampler2D RGBlookupTexture;

vec2 tableCoord(float v)
{
    return vec2(v * (255.0 / 256.0) + 0.5 / 256.0, 0.5);
}

// Each channel's value through its own colour curve.
vec3 classify(vec3 p)
{
    return vec3(texture2D(RGBlookupTexture, tableCoord(texture3D(volumeTextureR, p).r)).r,
                texture2D(RGBlookupTexture, tableCoord(texture3D(volumeTextureG, p).r)).g,
                texture2D(RGBlookupTexture, tableCoord(texture3D(volumeTextureB, p).r)).b);
}

void main()
{
    vec3 p = gl_TexCoord[0].stp;
    if (any(lessThan(p, vec3(0.0))) || any(greaterThan(p, vec3(1.0))))
        discard;
    vec3 colour = classify(p);
    float strongest = max(colour.r, max(colour.g, colour.b));
    gl_FragColor = vec4(colour, strongest);
}
