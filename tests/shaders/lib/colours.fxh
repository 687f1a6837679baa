static const float4 Warm = float4(1.0, 0.75, 0.5, 1.0);
