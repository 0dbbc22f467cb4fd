namespace sg { int cli_anchor = 0; }
