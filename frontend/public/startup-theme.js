// Sets the theme class before anything is painted, so a dark start shows no light flash. The shell
// names the theme the notes folder's settings hold, where they hold one: the page's storage, whose
// first read waits until all of it has loaded, is read only without it.
(function () {
  var theme = window.__TOVRIN_THEME__;
  if (theme !== "light" && theme !== "dark") {
    theme = "dark";
    try {
      var saved = window.localStorage.getItem("pemro.startup-theme");
      if (saved !== "light" && saved !== "dark") {
        var stored = JSON.parse(window.localStorage.getItem("vestimor-storage") || "null");
        saved = stored && stored.state ? stored.state.theme : null;
      }
      if (saved === "light" || saved === "dark") theme = saved;
    } catch (e) {
      // Storage unavailable or malformed: stay dark.
    }
  }
  document.documentElement.classList.toggle("dark", theme === "dark");
})();
