# alpha lists beta and gamma, but its files include only beta.
set(VORLAN_LAYER_alpha beta gamma)
set(VORLAN_LAYER_beta "")
set(VORLAN_LAYER_gamma "")
set(VORLAN_SDL_PARTS "")
