// Focus mode fills the screen and hides the navigation; leaving it restores the window as it was.
import { useView } from "../state/view";
import { isFullscreen, setFullscreen } from "../frame/windowControls";

let wasFullscreen = false;

export async function enterFocusMode(): Promise<void> {
  if (useView.getState().focusMode) return;
  useView.getState().setFocusMode(true);
  wasFullscreen = await isFullscreen();
  if (!wasFullscreen) await setFullscreen(true);
}

export async function leaveFocusMode(): Promise<void> {
  if (!useView.getState().focusMode) return;
  useView.getState().setFocusMode(false);
  if (!wasFullscreen) await setFullscreen(false);
}
