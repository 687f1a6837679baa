// A matrix loaded whole but read only in part (cast down, swizzled, one
// component of a product) takes the registers up to the last one the code
// reads, and After, declared after it, moves down with it. A register holds
// a column of a column_major matrix, a row of a row_major one: the same
// read may take fewer registers of one packing and all of the other.
float4x4 Columns;
row_major float4x4 Rows;
float4x4 Pair[2];
float4 After;

// (0, 0, 1, 0) from texture coordinate set 0, which holds (1, 2, 3, 4):
// a vector the compiler cannot fold picks the third row of a product.
float4 third(float4 t) { return t - float4(1, 2, 2, 4); }

float4 columns_cast(float4 t : TEXCOORD0) : COLOR
{
    float3 r = mul(third(t).xyz, (float3x3)Columns);
    return float4(r.x, r.z, After.x, After.w);
}

float4 columns_swizzle(float4 t : TEXCOORD0) : COLOR
{
    float2 r = mul(third(t), Columns).xy;
    return float4(r, After.xy);
}

float4 columns_cast_3x4(float4 t : TEXCOORD0) : COLOR
{
    float4 r = mul(third(t).xyz, (float3x4)Columns);
    return float4(r.x, r.w, After.xy);
}

float4 columns_times_vector(float4 t : TEXCOORD0) : COLOR
{
    return float4(mul(Columns, third(t)).y, After.xyz);
}

float4 columns_component_by_variable(float4 t : TEXCOORD0) : COLOR
{
    int i = (int)(t.x * 0.5);
    float4 r = mul(third(t), Columns);
    return float4(r[i], After.xyz);
}

float4 rows_cast(float4 t : TEXCOORD0) : COLOR
{
    float3 r = mul(third(t).xyz, (float3x3)Rows);
    return float4(r.x, r.z, After.x, After.w);
}

float4 rows_swizzle(float4 t : TEXCOORD0) : COLOR
{
    float2 r = mul(third(t), Rows).xy;
    return float4(r, After.xy);
}

float4 rows_cast_3x4(float4 t : TEXCOORD0) : COLOR
{
    float4 r = mul(third(t).xyz, (float3x4)Rows);
    return float4(r.x, r.w, After.xy);
}

float4 rows_times_vector(float4 t : TEXCOORD0) : COLOR
{
    return float4(mul(Rows, third(t)).y, After.xyz);
}

float4 array_element_cast(float4 t : TEXCOORD0) : COLOR
{
    float3 r = mul(third(t).xyz, (float3x3)Pair[1]);
    return float4(r.x, r.z, After.x, After.w);
}
