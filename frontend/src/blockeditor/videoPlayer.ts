// Playing a video block in place: the provider's own embedded player, from the two player hosts
// the page's security policy admits for frames. Nothing is fetched until the user asks to play.
import type { VideoData } from "./mediaData";

const SAFE_ID = /^[A-Za-z0-9_-]{1,64}$/;

/** The player address of a video, or null when its id could change the address's path or query. */
export function playerAddress(video: VideoData): string | null {
  if (!SAFE_ID.test(video.videoId)) return null;
  return video.provider === "youtube"
    ? `https://www.youtube-nocookie.com/embed/${video.videoId}?autoplay=1&rel=0`
    : `https://player.vimeo.com/video/${video.videoId}?autoplay=1&dnt=1`;
}

export function playerFrame(address: string, title: string): HTMLIFrameElement {
  const frame = document.createElement("iframe");
  frame.className = "be-video-frame";
  frame.src = address;
  frame.title = title;
  frame.allow = "autoplay; fullscreen; picture-in-picture; encrypted-media";
  frame.allowFullscreen = true;
  frame.referrerPolicy = "strict-origin-when-cross-origin";
  frame.setAttribute("sandbox", "allow-scripts allow-same-origin allow-presentation");
  return frame;
}
