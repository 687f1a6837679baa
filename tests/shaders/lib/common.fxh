#pragma once
float4 shade(float2 uv) {
    return float4(uv, 0.5, 1.0);
}
