// tovu example: a small planet turning in front of its sun.
//
// Keep this file open in your editor, change something, save, and press F5
// (from anywhere: the editor may keep the focus). F6 switches the texture
// filtering between none (the setting at start) and linear. Both look
// right: the volume is read where its texels are too small to show as
// blocks, and the large shapes are the shader's own; linear filtering
// softens the coasts and the clouds. The stars and the city lights read
// their noise texels at the centre, so both filters show them alike.
//
// Three entry points live in this one file:
//   ts_main    (tx_1_0)  fills the 64x64x64 volume at sampler 2, once per load
//   ps_main    (ps_3_0)  the scene pass, into a 1280x1024 float target
//   ps_main_f  (ps_3_0)  the final pass, from that target to the screen
//
// The scene pass writes linear light with no upper limit: the sun, the glint
// on the sea and the stars go well above 1.0, and the float target keeps them
// so that the final pass can expose and tone-map the whole range at once.

// c0.x: seconds since the first frame. c1..c63 are zero.
float4 Clock : register(c0);

// s0: the scene image (final pass only). Wraps in u and v.
sampler2D SceneImage : register(s0);
// s1: 64x64 texels of four independent values in [-1, 1), new at every load.
// Wraps in u and v.
sampler2D NoiseTexels : register(s1);
// s2: 64x64x64, one channel in [0, 1] written by ts_main, with mip levels.
// Mirrors in u and v, wraps in w.
sampler3D NoiseVolume : register(s2);

// ---------------------------------------------------------------------------
// Texture shader: fractal value noise, periodic in all three directions so
// that the wrap in w shows no seam (the mirror in u and v would hide one
// anyway). It runs for every texel of every mip level: p is the texel centre
// in [0,1]^3 and s the texel size of that level, so octaves finer than a
// texel are left out and the small levels stay a true average, not aliasing.
// ---------------------------------------------------------------------------

float latticeValue(float3 cell, float period)
{
    cell = cell - period * floor(cell / period);
    return frac(sin(dot(cell, float3(12.9898, 78.233, 37.719))) * 43758.5453);
}

float periodicValueNoise(float3 p, float period)
{
    float3 cell = floor(p);
    float3 f = p - cell;
    f = f * f * (3.0 - 2.0 * f);
    float c000 = latticeValue(cell + float3(0, 0, 0), period);
    float c100 = latticeValue(cell + float3(1, 0, 0), period);
    float c010 = latticeValue(cell + float3(0, 1, 0), period);
    float c110 = latticeValue(cell + float3(1, 1, 0), period);
    float c001 = latticeValue(cell + float3(0, 0, 1), period);
    float c101 = latticeValue(cell + float3(1, 0, 1), period);
    float c011 = latticeValue(cell + float3(0, 1, 1), period);
    float c111 = latticeValue(cell + float3(1, 1, 1), period);
    float front = lerp(lerp(c000, c100, f.x), lerp(c010, c110, f.x), f.y);
    float back = lerp(lerp(c001, c101, f.x), lerp(c011, c111, f.x), f.y);
    return lerp(front, back, f.z);
}

float4 ts_main(float3 p : POSITION, float3 s : PSIZE) : COLOR
{
    float sum = 0.0;
    float weight = 0.5;
    float period = 4.0;
    for (int octave = 0; octave < 5; octave++)
    {
        // An octave whose cells are smaller than two texels would only alias.
        float keep = saturate(1.0 / (period * s.x) - 1.0);
        float value = periodicValueNoise(p * period, period);
        sum += weight * lerp(0.5, value, keep);
        weight *= 0.5;
        period *= 2.0;
    }
    // sum lies in about [0.03, 0.97]; stretch it a little around the middle
    // so that land and sea get a clear coast line.
    return float4(saturate((sum - 0.5) * 1.6 + 0.5), 0, 0, 1);
}

// ---------------------------------------------------------------------------
// Scene pass.
// ---------------------------------------------------------------------------

static const float Aspect = 1280.0 / 1024.0;
static const float3 SunDirection = float3(0.62, 0.38, 0.69);
static const float2 PlanetCentre = float2(-0.22, -0.08);
static const float PlanetRadius = 0.74;
static const float SeaLevel = 0.52;

// (cos, sin) of a number of turns, within 0.0011: a parabola through the
// sine's zeros and peaks, refined once. The angle is the same for every
// pixel, but a pixel shader computes it for each, and sin() with cos()
// cost more on a software rasteriser than the rest of the turn.
float2 cosSinOfTurns(float turns)
{
    float2 x = frac(turns + float2(0.75, 0.5)) * 2.0 - 1.0;
    float2 y = 4.0 * x * (1.0 - abs(x));
    return y * (0.775 + 0.225 * abs(y));
}

// Turns the planet about a slightly tilted axis.
float3 spin(float3 n, float turns)
{
    float2 cs = cosSinOfTurns(turns);
    float c = cs.x;
    float s = cs.y;
    float3 r = float3(c * n.x + s * n.z, n.y, -s * n.x + c * n.z);
    const float tilt = 0.4;
    float ct = cos(tilt);
    float st = sin(tilt);
    return float3(ct * r.x - st * r.y, st * r.x + ct * r.y, r.z);
}

// The continents' height at p. Read from the volume alone, the nearest
// texel's value with no filtering, a continent would be a mosaic of
// twelve-pixel blocks: the volume is 64 texels across, the planet 760
// pixels. So the large shapes are three waves over the sphere, smooth at
// any size, and the volume gives the coasts and the relief, read where a
// texel is about two pixels, too small to show as a block (and its mirrored
// repeats in u and v too small to be seen as repeats).
float continentHeight(float3 p)
{
    float detail = tex3D(NoiseVolume, p * 3.2 + 0.5).r;
    // Directions and lengths of no pattern, the crests bent a little by the
    // detail so that they do not run straight. Each wave is two parabolas a
    // period, as in cosSinOfTurns without its refinement: close enough to a
    // cosine here.
    float3 q = p + detail * 0.3;
    float3 turns = float3(dot(q, float3(0.83, 0.34, -0.61)), dot(q, float3(-0.26, 0.94, 0.43)),
                          dot(q, float3(0.58, -0.67, 0.77)));
    float3 x = frac(turns + float3(0.13, 0.61, 0.37)) * 2.0 - 1.0;
    float3 waves = 4.0 * x * (1.0 - abs(x));
    float shape = dot(waves, float3(0.16, 0.13, 0.10));
    return saturate(0.52 + shape + (detail - 0.5) * 0.22);
}

// Stars: a few noise texels above a threshold, two screen pixels per texel,
// each read at its centre (see ps_main). The 64 x 64 texels repeat every
// 128 pixels, a tiling the eye finds at once, so the second value a star
// needs is moved through [0, 1) by another amount in every repeat: each has
// stars of its own.
float3 starField(float2 texel, float4 n, float seconds)
{
    float2 tile = floor(texel * (1.0 / 64.0));
    float second = frac(n.y * 0.5 + dot(tile, float2(0.618034, 0.414214)));
    // One texel in fifty, as with a single value above 0.96: the sum of a
    // value in [-1, 1) and one in [0, 1) exceeds 1.72 that often.
    float star = saturate((n.x + second - 1.72) / 0.28);
    // The twinkle is a smoothed triangle wave, one to three seconds a
    // cycle: the look of sin() at a fraction of its cost.
    float wave = abs(frac(seconds * (0.32 + 0.48 * n.z) + second) * 2.0 - 1.0);
    float twinkle = 0.2 + 0.8 * wave * wave * (3.0 - 2.0 * wave);
    return star * star * twinkle * 3.0 * float3(0.9 + 0.2 * n.w, 0.95, 1.1 - 0.2 * n.w);
}

float3 sunGlare(float2 screen)
{
    float2 sunOnScreen = float2(0.98, 0.72);
    float r = length(screen - sunOnScreen);
    // The disc's edge ramps over three pixels (a pixel is 2/1024 here).
    // Most of the ramp stays below the tone curve's shoulder, where the
    // eye sees it, and only the inside reaches the sun's full brightness:
    // a plain step, or a linear ramp to 40, would clip to a jagged stair.
    float edge = saturate((0.05 - r) * 170.0 + 0.5);
    float edge2 = edge * edge;
    float edge8 = edge2 * edge2;
    edge8 *= edge8;
    float disc = 3.0 * edge2 + 37.0 * edge8;
    // Rational falloffs, 0.6 / (1 + 40 r^2) for the corona and
    // 0.08 / (1 + 3 r) for the glow, over one division: the look of exp()
    // at a fraction of its cost. The glow ends a screen height and a
    // quarter from the sun, so that the sky beyond is black: the tone
    // curve and the display gamma lift even a faint light to a visible
    // grey-brown.
    float coronaBelow = 1.0 + 40.0 * r * r;
    float glowBelow = 1.0 + 3.0 * r;
    float fade = saturate(1.0 - r * 0.8);
    float falloffs = (0.6 * glowBelow + 0.08 * coronaBelow) * fade * fade / (coronaBelow * glowBelow);
    return float3(1.0, 0.85, 0.6) * (disc + falloffs);
}

// City lights lie on the land as the noise texels fall on it by projecting
// the surface point onto an octahedron and that onto the equator's plane,
// each hemisphere on its own part of the texture. A texel's size on the
// surface then varies by a small factor only (a projection straight onto
// one plane draws a texel as a long streak where the surface turns edge-on
// to it), with one division and no atan2 per pixel. The result counts
// texels, 160 across the projection: about two pixels each at the centre.
float2 cityTexelAt(float3 p)
{
    return (p.xz / dot(abs(p), float3(1.0, 1.0, 1.0)) + step(0.0, p.y) * 0.5) * 160.0;
}

// n: the normal in view space; p: the same point turned with the planet;
// city: the noise texel at cityTexelAt(p).
float3 planetSurface(float3 n, float3 p, float4 city, float seconds)
{
    float height = continentHeight(p);
    // Clouds drift through the volume along w, where it wraps, in another
    // part of it than the coasts; a texel is about two pixels here too.
    float cloud = tex3D(NoiseVolume, p * 2.7 + float3(0.5, 0.5, seconds * 0.02 + 0.5)).r;
    cloud = saturate((cloud - 0.55) * 2.5);

    float light = saturate(dot(n, SunDirection));
    float3 color;
    float specular = 0.0;
    if (height < SeaLevel)
    {
        float depth = (SeaLevel - height) / SeaLevel;
        color = lerp(float3(0.05, 0.22, 0.32), float3(0.01, 0.04, 0.16), saturate(depth * 3.0));
        float3 halfway = normalize(SunDirection + float3(0, 0, 1));
        // The sun's glint on the sea: a broad lobe (a power of 64) and a
        // brighter core (256), by squaring, cheaper than pow() on a
        // software rasteriser. The peak stays just below the tone curve's
        // shoulder, so that the middle keeps its gradient instead of
        // clipping to a flat white patch.
        float g = saturate(dot(n, halfway));
        g *= g; g *= g; g *= g; g *= g; g *= g; g *= g;
        float core = g * g;
        core *= core;
        specular = g * 1.5 + core * 2.5;
    }
    else
    {
        float rise = (height - SeaLevel) / (1.0 - SeaLevel);
        float3 lowland = lerp(float3(0.76, 0.70, 0.50), float3(0.18, 0.36, 0.10), saturate(rise * 8.0));
        color = lerp(lowland, float3(0.36, 0.28, 0.20), saturate(rise * 2.5 - 0.4));
        float snow = saturate((abs(p.y) - 0.78) * 8.0) + saturate((rise - 0.55) * 6.0);
        color = lerp(color, float3(0.9, 0.92, 0.95), saturate(snow));
    }

    float3 lit = color * (light * 1.6 + 0.015) + specular * light * (1.0 - cloud);

    // Night side: the city lights.
    float lights = saturate((city.x - 0.75) * 4.0) * step(SeaLevel + 0.02, height);
    lit += float3(1.0, 0.62, 0.25) * lights * 0.8 * saturate(0.1 - dot(n, SunDirection) * 2.0) * (1.0 - cloud);

    float3 cloudColor = float3(1.0, 1.0, 1.0) * (light * 1.8 + 0.01);
    return lerp(lit, cloudColor, cloud * 0.85);
}

float4 ps_main(float2 uv : TEXCOORD0) : COLOR
{
    float seconds = Clock.x;
    // Screen position with y up and square pixels.
    float2 screen = (uv * 2.0 - 1.0) * float2(Aspect, -1.0);
    float2 d = (screen - PlanetCentre) / PlanetRadius;
    float r2 = dot(d, d);
    bool sky = r2 >= 1.0;

    // The surface point, turned at 0.06 radians a second (off the disc, the
    // rim's: unused).
    float3 n = float3(d, sqrt(saturate(1.0 - r2)));
    float3 p = spin(n, seconds * (0.06 / 6.2831853));
    // One read of the noise texels serves the stars where the sky shows and
    // the city lights where the planet does: a software rasteriser runs both
    // sides of the if below for every pixel, so every read counts. Both read
    // their texel at its centre, where linear filtering gives the texel
    // itself: blended with its neighbours, a light would sink below its
    // threshold, and the night side go dark when F6 turns filtering on.
    float2 texel = floor(sky ? uv * float2(640.0, 512.0) : cityTexelAt(p));
    float4 texels = tex2D(NoiseTexels, (texel + 0.5) * (1.0 / 64.0));

    if (sky)
    {
        float3 background = starField(texel, texels, seconds) + sunGlare(screen);
        // The thin atmosphere glows a little beyond the rim on the day side.
        float toUnit = rsqrt(r2);
        float r = r2 * toUnit;
        float3 rim = float3(d * toUnit, 0.0);
        float day = saturate(dot(rim, SunDirection) + 0.3);
        // exp(-x) by a rational curve of the same look, cheaper.
        float x = (r - 1.0) * 40.0;
        float halo = day / (1.0 + x * (1.0 + x * (0.5 + x * 0.1667)));
        return float4(background + float3(0.3, 0.55, 1.0) * halo * 1.5, 1.0);
    }

    float3 color = planetSurface(n, p, texels, seconds);
    float rim = (1.0 - n.z) * (1.0 - n.z) * (1.0 - n.z);
    float day = saturate(dot(n, SunDirection) + 0.2);
    color += float3(0.3, 0.55, 1.0) * rim * day * 1.2;
    return float4(color, 1.0);
}

// ---------------------------------------------------------------------------
// Final pass: exposure, a filmic curve, a vignette and the display gamma.
// The back buffer holds 8 bits per channel, so a little noise breaks up the
// banding of the dark gradients.
// ---------------------------------------------------------------------------

float3 filmic(float3 x)
{
    // A rational fit of a filmic response: toe, shoulder, white at about 11.
    return saturate((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14));
}

float4 ps_main_f(float2 uv : TEXCOORD0) : COLOR
{
    float3 hdr = tex2D(SceneImage, uv).rgb;
    // The vignette darkens the light as a lens does, before the curve:
    // applied after it, it would turn the clipped white of the sun grey.
    float2 centred = uv - 0.5;
    const float exposure = 0.8;
    float3 color = filmic(hdr * (exposure * (1.0 - 0.7 * dot(centred, centred))));

    // Display gamma; 2.0 instead of 2.2 is close enough and much cheaper.
    color = sqrt(color);
    float grain = tex2D(NoiseTexels, uv * float2(20.0, 16.0) + frac(Clock.x * 7.0)).y;
    color += grain / 255.0;
    return float4(color, 1.0);
}
