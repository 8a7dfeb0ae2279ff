#version 120
// Iso-surfaces in their own colour, lit per fragment by lights 0 and 1 from
// both sides. The lights sit hundreds of units away with strong fixed-function
// attenuation and narrow spots, so only their directions and colours count.
uniform vec3 surfcol;

varying vec3 normal;
varying vec3 eyePosition;

vec3 lightTerm(gl_LightSourceParameters light, vec3 n, vec3 v)
{
    vec3 l = normalize(light.position.xyz - eyePosition * light.position.w);
    float diffuse = max(dot(n, l), 0.0);
    float specular = 0.0;
    if (diffuse > 0.0)
        specular = pow(max(dot(n, normalize(l + v)), 0.0), 32.0);
    return light.ambient.rgb * surfcol + light.diffuse.rgb * surfcol * diffuse
         + light.specular.rgb * specular;
}

void main()
{
    vec3 n = normalize(normal);
    if (!gl_FrontFacing)
        n = -n;
    vec3 v = vec3(0.0, 0.0, 1.0);
    vec3 colour = lightTerm(gl_LightSource[0], n, v) + lightTerm(gl_LightSource[1], n, v);
    gl_FragColor = vec4(clamp(colour, 0.0, 1.0), 1.0);
}
