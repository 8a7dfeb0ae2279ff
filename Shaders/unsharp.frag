#version 120
// Unsharp masking of the off-screen image: the image plus amount times its
// difference from a 3 x 3 blur. texwidth is the edge of the square target.
uniform sampler2D image;
uniform float texwidth;
uniform float postprocess2d_amount;
uniform float kernel_norm;
uniform float kernel[9];

void main()
{
    vec2 st = gl_TexCoord[0].st;
    vec2 texel = vec2(1.0 / max(texwidth, 1.0));
    vec4 centre = texture2D(image, st);
    vec4 blur = vec4(0.0);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            blur += kernel[j * 3 + i] * texture2D(image, st + vec2(float(i - 1), float(j - 1)) * texel);
    blur /= kernel_norm;
    vec3 sharpened = centre.rgb + postprocess2d_amount * (centre.rgb - blur.rgb);
    gl_FragColor = vec4(clamp(sharpened, 0.0, 1.0), centre.a);
}
