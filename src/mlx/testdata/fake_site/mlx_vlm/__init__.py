# A stand-in for the MLX vision-language server package.
