#version 120
// Iso-surfaces: per-fragment lighting needs the eye-space normal and position.
varying vec3 normal;
varying vec3 eyePosition;

void main()
{
    vec4 eye = gl_ModelViewMatrix * gl_Vertex;
    normal = gl_NormalMatrix * gl_Normal;
    eyePosition = eye.xyz;
    gl_FrontColor = gl_Color;
    gl_ClipVertex = eye;
    gl_Position = ftransform();
}
