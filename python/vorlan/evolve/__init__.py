"""Breeding beasts: ``python3 -m vorlan.evolve EXPERIMENT.toml --out DIR``.

A population of genotypes (the design weights of a beast file, and optionally the Seek, Leak
and Sustain of chosen neuron groups) is tried in the experiment's scenes, scored by a weighted
sum of measures or a Python function, and bred with DEAP's operators; generations are
evaluated on Dask workers. The help page "evolve" describes the experiment file.
"""
