// A column_major matrix (the default) holds a column in each register, a
// row_major one a row.
float4x2 Columns : register(c2);
row_major float4x2 Rows : register(c4);

float4 ps_main(float2 uv : TEXCOORD0) : COLOR
{
    return float4(Columns[3].y, Columns[0].x, Rows[3].y, Rows[1].x);
}
