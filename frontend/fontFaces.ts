// The faces the page serves, one list for both jobs the build does with them: each file is copied
// from its @fontsource package under a fixed /fonts/ name, and each gets its @font-face rule. The
// bold faces are files of their own.

type Subset = "latin" | "latin-ext" | "arabic";

const UNICODE_RANGES: Record<Subset, string> = {
  latin:
    "U+0000-00FF, U+0131, U+0152-0153, U+02BB-02BC, U+02C6, U+02DA, U+02DC, U+0304, U+0308, U+0329, U+2000-206F, U+20AC, U+2122, U+2191, U+2193, U+2212, U+2215, U+FEFF, U+FFFD",
  "latin-ext":
    "U+0100-02BA, U+02BD-02C5, U+02C7-02CC, U+02CE-02D7, U+02DD-02FF, U+0304, U+0308, U+0329, U+1D00-1DBF, U+1E00-1E9F, U+1EF2-1EFF, U+2020, U+20A0-20AB, U+20AD-20C0, U+2113, U+2C60-2C7F, U+A720-A7FF",
  arabic:
    "U+0600-06FF, U+0750-077F, U+0870-088E, U+0890-0891, U+0897-08E1, U+08E3-08FF, U+200C-200E, U+2010-2011, U+204F, U+2E41, U+FB50-FDFF, U+FE70-FE74, U+FE76-FEFC, U+102E0-102FB, U+10E60-10E7E, U+10EC2-10EC4, U+10EFC-10EFF, U+1EE00-1EEFF",
};

interface Face {
  family: string;
  // A weight, or the range of weights the face is used for.
  weight: string;
  // The served name under /fonts/; its subset is part of the name.
  file: string;
  // The file in node_modules/@fontsource/.
  from: string;
  sizeAdjust?: string;
}

export const FONT_FACES: Face[] = [
  {
    family: "Inter",
    weight: "400",
    file: "inter-latin-400-700.woff2",
    from: "inter/files/inter-latin-400-normal.woff2",
  },
  {
    family: "Inter",
    weight: "600 700",
    file: "inter-latin-600.woff2",
    from: "inter/files/inter-latin-600-normal.woff2",
  },
  {
    family: "Inter",
    weight: "400",
    file: "inter-latin-ext-400-700.woff2",
    from: "inter/files/inter-latin-ext-400-normal.woff2",
  },
  {
    family: "Inter",
    weight: "600 700",
    file: "inter-latin-ext-600.woff2",
    from: "inter/files/inter-latin-ext-600-normal.woff2",
  },
  {
    family: "Outfit",
    weight: "400",
    file: "outfit-latin-100-900.woff2",
    from: "outfit/files/outfit-latin-400-normal.woff2",
  },
  {
    family: "Outfit",
    weight: "600 700",
    file: "outfit-latin-600.woff2",
    from: "outfit/files/outfit-latin-600-normal.woff2",
  },
  {
    family: "Outfit",
    weight: "400",
    file: "outfit-latin-ext-100-900.woff2",
    from: "outfit/files/outfit-latin-ext-400-normal.woff2",
  },
  {
    family: "Outfit",
    weight: "600 700",
    file: "outfit-latin-ext-600.woff2",
    from: "outfit/files/outfit-latin-ext-600-normal.woff2",
  },
  {
    family: "IBM Plex Sans",
    weight: "400",
    file: "ibm-plex-sans-latin-400-700.woff2",
    from: "ibm-plex-sans/files/ibm-plex-sans-latin-400-normal.woff2",
  },
  {
    family: "IBM Plex Sans",
    weight: "600 700",
    file: "ibm-plex-sans-latin-600.woff2",
    from: "ibm-plex-sans/files/ibm-plex-sans-latin-600-normal.woff2",
  },
  {
    family: "IBM Plex Sans",
    weight: "400",
    file: "ibm-plex-sans-latin-ext-400-700.woff2",
    from: "ibm-plex-sans/files/ibm-plex-sans-latin-ext-400-normal.woff2",
  },
  {
    family: "IBM Plex Sans",
    weight: "600 700",
    file: "ibm-plex-sans-latin-ext-600.woff2",
    from: "ibm-plex-sans/files/ibm-plex-sans-latin-ext-600-normal.woff2",
  },
  {
    family: "JetBrains Mono",
    weight: "400",
    file: "jetbrains-mono-latin-400-700.woff2",
    from: "jetbrains-mono/files/jetbrains-mono-latin-400-normal.woff2",
  },
  {
    family: "JetBrains Mono",
    weight: "600 700",
    file: "jetbrains-mono-latin-600.woff2",
    from: "jetbrains-mono/files/jetbrains-mono-latin-600-normal.woff2",
  },
  {
    family: "JetBrains Mono",
    weight: "400",
    file: "jetbrains-mono-latin-ext-400-700.woff2",
    from: "jetbrains-mono/files/jetbrains-mono-latin-ext-400-normal.woff2",
  },
  {
    family: "JetBrains Mono",
    weight: "600 700",
    file: "jetbrains-mono-latin-ext-600.woff2",
    from: "jetbrains-mono/files/jetbrains-mono-latin-ext-600-normal.woff2",
  },
  {
    family: "Geist Mono",
    weight: "400",
    file: "geist-mono-latin-400-700.woff2",
    from: "geist-mono/files/geist-mono-latin-400-normal.woff2",
  },
  {
    family: "Geist Mono",
    weight: "600 700",
    file: "geist-mono-latin-600.woff2",
    from: "geist-mono/files/geist-mono-latin-600-normal.woff2",
  },
  {
    family: "Geist Mono",
    weight: "400",
    file: "geist-mono-latin-ext-400-700.woff2",
    from: "geist-mono/files/geist-mono-latin-ext-400-normal.woff2",
  },
  {
    family: "Geist Mono",
    weight: "600 700",
    file: "geist-mono-latin-ext-600.woff2",
    from: "geist-mono/files/geist-mono-latin-ext-600-normal.woff2",
  },
  {
    family: "IBM Plex Sans Arabic",
    weight: "400",
    file: "ibm-plex-sans-arabic-arabic-400.woff2",
    from: "ibm-plex-sans-arabic/files/ibm-plex-sans-arabic-arabic-400-normal.woff2",
  },
  {
    family: "IBM Plex Sans Arabic",
    weight: "500",
    file: "ibm-plex-sans-arabic-arabic-500.woff2",
    from: "ibm-plex-sans-arabic/files/ibm-plex-sans-arabic-arabic-500-normal.woff2",
  },
  {
    family: "IBM Plex Sans Arabic",
    weight: "600",
    file: "ibm-plex-sans-arabic-arabic-600.woff2",
    from: "ibm-plex-sans-arabic/files/ibm-plex-sans-arabic-arabic-600-normal.woff2",
  },
  {
    family: "IBM Plex Sans Arabic",
    weight: "700",
    file: "ibm-plex-sans-arabic-arabic-700.woff2",
    from: "ibm-plex-sans-arabic/files/ibm-plex-sans-arabic-arabic-700-normal.woff2",
  },
  {
    family: "Noto Naskh Arabic",
    weight: "400",
    file: "noto-naskh-arabic-arabic-400-700.woff2",
    from: "noto-naskh-arabic/files/noto-naskh-arabic-arabic-400-normal.woff2",
    sizeAdjust: "118%",
  },
  {
    family: "Noto Naskh Arabic",
    weight: "600 700",
    file: "noto-naskh-arabic-arabic-600.woff2",
    from: "noto-naskh-arabic/files/noto-naskh-arabic-arabic-600-normal.woff2",
    sizeAdjust: "118%",
  },
  {
    family: "Tajawal",
    weight: "400",
    file: "tajawal-arabic-400.woff2",
    from: "tajawal/files/tajawal-arabic-400-normal.woff2",
  },
  {
    family: "Tajawal",
    weight: "500",
    file: "tajawal-arabic-500.woff2",
    from: "tajawal/files/tajawal-arabic-500-normal.woff2",
  },
  {
    family: "Tajawal",
    weight: "700",
    file: "tajawal-arabic-700.woff2",
    from: "tajawal/files/tajawal-arabic-700-normal.woff2",
  },
  {
    family: "Cairo",
    weight: "400",
    file: "cairo-arabic-400-700.woff2",
    from: "cairo/files/cairo-arabic-400-normal.woff2",
  },
  {
    family: "Cairo",
    weight: "600 700",
    file: "cairo-arabic-600.woff2",
    from: "cairo/files/cairo-arabic-600-normal.woff2",
  },
];

const subsetOf = (file: string): Subset =>
  file.includes("-latin-ext-") ? "latin-ext" : file.includes("-latin-") ? "latin" : "arabic";

export function fontFacesCss(): string {
  return FONT_FACES.map(({ family, weight, file, sizeAdjust }) =>
    [
      "@font-face {",
      `  font-family: "${family}";`,
      "  font-style: normal;",
      `  font-weight: ${weight};`,
      "  font-display: swap;",
      `  src: url("/fonts/${file}") format("woff2");`,
      `  unicode-range: ${UNICODE_RANGES[subsetOf(file)]};`,
      ...(sizeAdjust ? [`  size-adjust: ${sizeAdjust};`] : []),
      "}",
    ].join("\n"),
  ).join("\n");
}
