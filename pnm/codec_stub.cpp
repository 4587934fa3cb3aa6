// PNM codec
