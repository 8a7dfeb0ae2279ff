#version 120
// A 2D stack slice blended with its neighbour, through the tables. The pass
// gives no position between the two slices, so both count equally.
// channel: 0-2 draw only that colour channel; grey: 3 reads the colour and
// the mean opacity of its entry from one table, 4 from the two; 5 only the
// depth (no colour is written).
uniform sampler2D Texmap0;
uniform sampler2D Texmap1;
uniform sampler2D RGBlookupTexture;
uniform sampler2D RAGABAlookupTexture;
uniform sampler2D GreyLookupTexture;
uniform int channel;

vec2 tableCoord(float v)
{
    return vec2(v * (255.0 / 256.0) + 0.5 / 256.0, 0.5);
}

void main()
{
    vec2 st = gl_TexCoord[0].st;
    if (any(lessThan(st, vec2(0.0))) || any(greaterThan(st, vec2(1.0))))
        discard;
    if (channel == 5) {
        gl_FragColor = vec4(0.0);
        return;
    }
    float v = 0.5 * (texture2D(Texmap0, st).r + texture2D(Texmap1, st).r);
    if (channel == 3) {
        gl_FragColor = texture2D(GreyLookupTexture, tableCoord(v));
        return;
    }
    vec3 colour = texture2D(RGBlookupTexture, tableCoord(v)).rgb;
    vec3 opacity = texture2D(RAGABAlookupTexture, tableCoord(v)).rgb;
    if (channel == 0)
        gl_FragColor = vec4(colour.r, 0.0, 0.0, opacity.r);
    else if (channel == 1)
        gl_FragColor = vec4(0.0, colour.g, 0.0, opacity.g);
    else if (channel == 2)
        gl_FragColor = vec4(0.0, 0.0, colour.b, opacity.b);
    else
        gl_FragColor = vec4(colour, (opacity.r + opacity.g + opacity.b) / 3.0);
}
