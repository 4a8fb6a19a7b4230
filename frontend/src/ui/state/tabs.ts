// The tabs that hold no note: Home and Settings.
export const HOME_TAB = "__home__";
export const SETTINGS_TAB = "__settings__";
