#pragma once
// The kind of a measurement: what its vertices mean and how the renderer
// draws them. -1 in VolumeRenderer::measureDrawMode means no current one.
enum MeasureDrawMode {
    MEASURE_POINTS = 0,
    MEASURE_LINE = 1,
    MEASURE_LINE_STRIP = 2,
    MEASURE_LINE_LOOP = 3,
    MEASURE_POLYGON = 4, // outline plus fill triangles
    MEASURE_SPHERE = 5,  // two points: the ends of a diameter
};
