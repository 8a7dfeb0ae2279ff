#version 120
// A 2D stack slice (the red byte of each voxel) through the colour and
// opacity tables.
uniform sampler2D Texmap0;
uniform sampler2D RGBlookupTexture;
uniform sampler2D RAGABAlookupTexture;

// Centre of table entry round(v * 255).
vec2 tableCoord(float v)
{
    return vec2(v * (255.0 / 256.0) + 0.5 / 256.0, 0.5);
}

void main()
{
    vec2 st = gl_TexCoord[0].st;
    if (any(lessThan(st, vec2(0.0))) || any(greaterThan(st, vec2(1.0))))
        discard;
    float v = texture2D(Texmap0, st).r;
    vec3 colour = texture2D(RGBlookupTexture, tableCoord(v)).rgb;
    vec3 opacity = texture2D(RAGABAlookupTexture, tableCoord(v)).rgb;
    gl_FragColor = vec4(colour, (opacity.r + opacity.g + opacity.b) / 3.0);
}
