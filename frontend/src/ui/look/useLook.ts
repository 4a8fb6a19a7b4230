// Applies the text styles and the zoom of each area to the page as they change.
import { useEffect } from "react";
import { useStore } from "../../store";
import { textStylesCss } from "./textStyleCss";
import { zoomProperties } from "./zoomAreas";

export function useLookPreferences(): void {
  const textStyles = useStore((s) => s.textStyles);
  const interfaceScale = useStore((s) => s.interfaceScale);

  useEffect(() => {
    let sheet = document.getElementById("text-styles") as HTMLStyleElement | null;
    if (!sheet) {
      sheet = document.createElement("style");
      sheet.id = "text-styles";
      document.head.append(sheet);
    }
    sheet.textContent = textStylesCss(textStyles);
  }, [textStyles]);

  useEffect(() => {
    const style = document.documentElement.style;
    for (const [name, value] of Object.entries(zoomProperties(interfaceScale))) style.setProperty(name, value);
  }, [interfaceScale]);
}
